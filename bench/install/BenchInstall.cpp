// What a whole installation costs in processor time, and how long the window goes without
// handling its events while a large program file is written.
//
//   bench-install [SCRATCH_PARENT]
//
// Two installations through the real window (offscreen, clock at real speed), each into a
// prefix of its own in a scratch folder made below SCRATCH_PARENT (by default the system's
// temporary folder; the second run needs about 5 GiB there):
//   1. the demo payload beside the program: wall time and processor time of the run;
//   2. a payload whose first record (the program) is 900 MiB, in rounds: the same, the
//      longest gap between handled events on the window's thread, and the peak memory against
//      run 1's. In each round, alternated with the run, one cp of that payload into a new
//      file followed by sync (the least its data work, the program written once, can cost on
//      this disk) and dpkg -i of a package holding the same 900 MiB file (the peer to beat),
//      each started as long after the memory it writes into was freed as the run's own
//      copy; and the same cp right after the freeing.
// The runs happen in a child process; the parent removes the scratch folder however the
// child ends, crash and Ctrl-C included.

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/Application.h"
#include "app/LabelledEdit.h"
#include "app/NewInstall.h"
#include "app/PictureBox.h"
#include "bench/BenchSupport.h"
#include "install/InstallPaths.h"
#include "install/InstallTexts.h"
#include "platform/core/CodePage.h"
#include "platform/files/PathMapping.h"
#include "platform/registry/PrefixSkeleton.h"
#include "platform/shell/Com.h"
#include "tests/support/TestDialogs.h"
#include "tests/support/TypeText.h"
#include "tools/korvane-payload/Payload.h"

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::uintmax_t kMiB = 1024 * 1024;
constexpr std::uintmax_t kLargeProgramSize = 900 * kMiB;
constexpr int kProbePeriodMs = 10;
// One cp alone takes from 0.42 to 0.60 s from round to round on a virtual machine: the median
// of five rounds is one that neither a slow nor a fast round decides.
constexpr int kRounds = 5;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// ---- Measuring ----

struct Usage {
    Clock::time_point wall;
    double user;
    double system;
};

// who: RUSAGE_SELF, or RUSAGE_CHILDREN for the finished children (cp runs as one).
Usage UsageNow(int who = RUSAGE_SELF) {
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return {Clock::now(), seconds(usage.ru_utime), seconds(usage.ru_stime)};
}

// The stretch of a run during which one status caption stood (a caption shown twice makes
// two phases).
struct Phase {
    std::string caption;  // UTF-8
    double from = 0;      // seconds into the run
    double wall = 0;
    double processor = 0;
    double longestGapMs = 0;  // beyond the probe's period
};

struct Gaps {
    std::vector<Phase> phases;
    double longestMs = 0;
    std::string longestCaption;  // UTF-8: the caption that stood during the longest gap
    int over100ms = 0;
};

// A repeating timer on the window's thread. Its timeouts are handled only while events are
// handled, so the longest interval between two of them, less the period, is the longest
// time the thread went without handling its events. Each timeout also notes the status
// caption, which splits the run into its phases.
class GapProbe {
public:
    explicit GapProbe(const QLabel& caption) : caption_(caption) {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(kProbePeriodMs);
        timer_.callOnTimeout([this] { Sample(); });
    }

    void Start() {
        start_ = UsageNow();
        last_ = start_.wall;
        BeginPhase(start_);
        timer_.start();
    }

    // The stretch from the last timeout to the end of the run counts as well.
    Gaps Stop() {
        Sample();
        timer_.stop();
        EndPhase(UsageNow());
        return gaps_;
    }

private:
    void Sample() {
        const auto now = Clock::now();
        const double ms =
            std::chrono::duration<double, std::milli>(now - last_).count() - kProbePeriodMs;
        last_ = now;
        if (caption_.text().toStdString() != gaps_.phases.back().caption) {
            const Usage usage = UsageNow();
            EndPhase(usage);
            BeginPhase(usage);
        }
        Phase& phase = gaps_.phases.back();
        phase.longestGapMs = std::max(phase.longestGapMs, ms);
        if (ms > gaps_.longestMs) {
            gaps_.longestMs = ms;
            gaps_.longestCaption = phase.caption;
        }
        if (ms > 100) ++gaps_.over100ms;
    }

    void BeginPhase(const Usage& usage) {
        gaps_.phases.push_back({caption_.text().toStdString(), Seconds(usage.wall - start_.wall)});
        phaseStart_ = usage;
    }

    void EndPhase(const Usage& usage) {
        Phase& phase = gaps_.phases.back();
        phase.wall = Seconds(usage.wall - phaseStart_.wall);
        phase.processor = usage.user + usage.system - phaseStart_.user - phaseStart_.system;
    }

    const QLabel& caption_;
    QTimer timer_;
    Usage start_{};
    Usage phaseStart_{};
    Clock::time_point last_;
    Gaps gaps_;
};

struct RunFigures {
    Clock::time_point started;
    double wall = 0;
    double user = 0;
    double system = 0;
    std::optional<Gaps> gaps;
};

RunFigures Between(const Usage& before, const Usage& after) {
    return {before.wall, Seconds(after.wall - before.wall), after.user - before.user,
            after.system - before.system, std::nullopt};
}

// ---- One installation through the window ----

void Type(LabelledEdit* box, const char* utf8) {
    box->setFocus();
    testing_support::TypeText(box, QString::fromUtf8(utf8));
}

// Splash, agreement, folder (the default one), company details: up to the install button.
void WalkToInstallButton(TMainForm& f) {
    QTest::mouseClick(f.Image1, Qt::LeftButton);
    QTest::mouseClick(f.CheckBox1, Qt::LeftButton, {}, QPoint(5, 8));
    QTest::mouseClick(f.NextStepBtn, Qt::LeftButton);
    QTest::mouseClick(f.NextStepBtn, Qt::LeftButton);
    Type(f.Edit2, "精密轴承制造厂");
    Type(f.Edit4, "上海市浦东新区2号");
    Type(f.Edit5, "动力科");
    Type(f.Edit6, "200120");
}

// Installs into a fresh prefix from the Setup.data in payloadFolder. Throws with the error
// box's text when the run does not finish, or when the program installed is not the payload's.
RunFigures Install(const fs::path& prefix, const fs::path& payloadFolder, bool probeGaps) {
    setenv("WINEPREFIX", prefix.c_str(), 1);
    registry::EnsurePrefix();
    testing_support::TestDialogs dialogs;
    TMainForm form(dialogs, 1);
    form.FSourceDir = files::WindowsPath(payloadFolder);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) throw std::runtime_error("the window never showed");
    WalkToInstallButton(form);

    GapProbe probe(*form.InfoLabel);
    if (probeGaps) probe.Start();
    const Usage before = UsageNow();
    QTest::mouseClick(form.NextStepBtn, Qt::LeftButton);  // returns when the run is over
    const Usage after = UsageNow();
    RunFigures figures = Between(before, after);
    if (probeGaps) figures.gaps = probe.Stop();

    if (!dialogs.shown.empty()) {
        throw std::runtime_error("the run failed: " + cp936::ToUtf8(dialogs.shown.front().text));
    }
    if (!form.ExitBtn->isEnabled()) throw std::runtime_error("the run did not finish");
    const auto program = files::HostPath(form.FolderEditText() + paths::kProgram);
    const auto records = payload::List(payloadFolder / "Setup.data");
    if (records.empty() || static_cast<std::intmax_t>(fs::file_size(program)) != records[0].size) {
        throw std::runtime_error(program.string() + " is not the payload's program");
    }
    return figures;
}

// ---- The large payload ----

// Records 2 to 6 of a payload, each written to its own file in folder.
std::vector<fs::path> SaveOtherRecords(const fs::path& payloadFile, const fs::path& folder) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(payloadFile.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + payloadFile.string());
    }
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT FDB FROM INSTDB ORDER BY UID LIMIT -1 OFFSET 1", -1, &stmt,
                       nullptr);
    std::vector<fs::path> files;
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
        files.push_back(folder / ("record-" + std::to_string(files.size() + 2)));
        std::ofstream out(files.back(), std::ios::binary);
        out.write(static_cast<const char*>(sqlite3_column_blob(stmt, 0)),
                  sqlite3_column_bytes(stmt, 0));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    if (files.size() != 5) throw std::runtime_error(payloadFile.string() + " lacks records");
    return files;
}

// A file of size bytes, written out in 1 MiB chunks: real blocks, not a sparse file.
void WriteFile(const fs::path& file, std::uintmax_t size) {
    std::ofstream out(file, std::ios::binary);
    const std::vector<char> chunk(kMiB, '\x5a');
    for (std::uintmax_t written = 0; written < size; written += kMiB) {
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
    if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

// Runs a program to its end, its standard output thrown away (dpkg's progress would cut into
// the tables); an error when it fails.
void RunProgram(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int status = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        throw std::runtime_error(arguments[0] + " " + arguments[1] + " ... failed");
    }
}

// A Setup.data in folder whose program is kLargeProgramSize bytes; the other records are the
// demo payload's, so the system database is a real one. Beside it korvane-bench.deb, a
// package holding the same program file, uncompressed.
void BuildLargePayload(const fs::path& demoPayload, const fs::path& folder) {
    const fs::path parts = folder / "parts";
    fs::create_directories(parts);
    const auto others = SaveOtherRecords(demoPayload, parts);
    const fs::path package = folder / "package";
    fs::create_directories(package / "DEBIAN");
    fs::create_directories(package / "opt/korvane");
    const fs::path program = package / "opt/korvane/Korvane.exe";
    WriteFile(program, kLargeProgramSize);
    std::ofstream(package / "DEBIAN/control")
        << "Package: korvane-bench\nVersion: 3.50\nArchitecture: all\n"
           "Maintainer: bench <bench@example.invalid>\nDescription: the 900 MiB program\n";
    payload::Build(folder / "Setup.data",
                   {program, others[0], others[1], others[2], others[3], others[4]});
    RunProgram({"/usr/bin/dpkg-deb", "-Znone", "--build", package.string(),
                (folder / "korvane-bench.deb").string()});
    fs::remove_all(parts);
    fs::remove_all(package);
    // The run starts with the payload on disk, not with its writeback still going.
    sync();
}

// What the machine charges for the bytes the large run writes (the program) when they are
// written with nothing else around them.
RunFigures WriteAsMuchAsTheLargeRun(const fs::path& file) {
    const Usage before = UsageNow();
    WriteFile(file, kLargeProgramSize);
    const Usage after = UsageNow();
    fs::remove(file);
    sync();
    return Between(before, after);
}

// On a virtual machine the host may take back memory the guest leaves free, and the guest
// pays for each page it gets back at the page's first write: 900 MiB written into a
// memory-backed folder took 0.33 s into memory just freed and 2.6 to 3.1 s beyond it, and
// freed memory goes back within seconds. A cp writes at once into what the files before it
// freed, but the run writes its program seconds after its start, past its pauses, and would
// pay for fresh memory where the cp do not. So each contender starts right after twice what
// it writes has been written and freed: all of them find memory in the same state.
// Returns when the freeing ended.
Clock::time_point FreeTwiceTheRunsBytes(const fs::path& file) {
    WriteFile(file, 2 * kLargeProgramSize);
    fs::remove(file);
    sync();
    return Clock::now();
}

// The same holds for memory freed a while ago: the host takes it back within seconds (free
// page reporting), and the run's program is written some 5 s after the freeing before it,
// past the run's first pauses. A contender measured right after its freeing would write into
// memory the run never finds, so each one waits as long as the run did before its own work
// starts: how long after its freeing the run's program caption showed.
Clock::duration IdleBeforeProgram(const RunFigures& run, Clock::time_point freed) {
    const std::string caption = cp936::ToUtf8(install_texts::CopyingProgram());
    for (const Phase& phase : run.gaps->phases) {
        if (phase.caption == caption) {
            return run.started - freed +
                   std::chrono::duration_cast<Clock::duration>(
                       std::chrono::duration<double>(phase.from));
        }
    }
    throw std::runtime_error("the run never showed the caption of the program's copy");
}

// The least the large run's data work can cost on this disk: the program written once, here
// by cp of the whole payload into a new file, then on the disk (sync). The file goes again
// afterwards and the disk is synced before and after, so no writeback spills into the next
// measurement.
RunFigures CopyThePayloadOnce(const fs::path& payload, const fs::path& folder) {
    sync();
    const Usage before = UsageNow(RUSAGE_CHILDREN);
    RunProgram({"/bin/cp", payload.string(), (folder / "cp").string()});
    RunProgram({"/bin/sync"});
    const Usage after = UsageNow(RUSAGE_CHILDREN);
    fs::remove(folder / "cp");
    sync();
    return Between(before, after);
}

// The peer: dpkg -i of a package holding the same file, into a root of its own (its own
// database of installed packages, no chroot, no scripts). dpkg flushes what it unpacks
// before it renames it, as the installation does.
RunFigures InstallThePackage(const fs::path& package, const fs::path& folder) {
    const fs::path root = folder / "dpkg-root";
    const fs::path admin = root / "var/lib/dpkg";
    fs::create_directories(admin / "info");
    fs::create_directories(admin / "updates");
    std::ofstream(admin / "status");
    std::ofstream(admin / "available");
    sync();
    const Usage before = UsageNow(RUSAGE_CHILDREN);
    RunProgram({"/usr/bin/dpkg", "--force-not-root", "--instdir=" + root.string(),
                "--admindir=" + admin.string(), "-i", package.string()});
    const Usage after = UsageNow(RUSAGE_CHILDREN);
    fs::remove_all(root);
    sync();
    return Between(before, after);
}

// ---- The child: both runs and the table ----

void PrintRow(const char* run, const RunFigures& figures, const char* goal) {
    std::printf("| %s | %.2f s | %.3f s (%.3f + %.3f) | %s |\n", run, figures.wall,
                figures.user + figures.system, figures.user, figures.system, goal);
}

struct Measured {
    RunFigures demo;
    long demoPeakKiB = 0;
    std::vector<RunFigures> large;
    long largePeakKiB = 0;
    std::vector<RunFigures> cp;
    std::vector<RunFigures> cpAtOnce;
    std::vector<RunFigures> dpkg;
    std::vector<double> idle;
    RunFigures reference;
};

// The round whose wall time is the median.
const RunFigures& MedianRun(const std::vector<RunFigures>& runs) {
    std::vector<const RunFigures*> sorted;
    for (const RunFigures& run : runs) sorted.push_back(&run);
    std::sort(sorted.begin(), sorted.end(),
              [](const RunFigures* a, const RunFigures* b) { return a->wall < b->wall; });
    return *sorted[sorted.size() / 2];
}

std::string Walls(const std::vector<RunFigures>& runs) {
    std::string walls;
    for (const RunFigures& run : runs) {
        char text[32];
        std::snprintf(text, sizeof text, "%s%.2f", walls.empty() ? "" : ", ", run.wall);
        walls += text;
    }
    return walls;
}

void PrintTables(const Measured& m) {
    std::printf(
        "\n| Run (median of %d rounds; each round's wall times in brackets) | Wall time "
        "| Processor time (user + system) | Goal |\n|---|---|---|---|\n",
        kRounds);
    PrintRow("demo payload", m.demo, "processor time under 1 s");
    const auto Print = [](const std::string& what, const std::vector<RunFigures>& runs) {
        PrintRow((what + " (" + Walls(runs) + ")").c_str(), MedianRun(runs), "");
    };
    Print("one cp of the payload into a new file, then sync", m.cp);
    Print("the same cp + sync, right after the freeing", m.cpAtOnce);
    Print("dpkg -i of a package holding the same 900 MiB file", m.dpkg);
    Print("900 MiB program", m.large);
    PrintRow("reference: 900 MiB written with plain writes, before the rest", m.reference, "");

    // The pauses and the small files are what the demo run is made of: what the large run
    // takes beyond it is its data work.
    const double dataWork = MedianRun(m.large).wall - m.demo.wall;
    const double cp = MedianRun(m.cp).wall;
    const double cpAtOnce = MedianRun(m.cpAtOnce).wall;
    const double dpkg = MedianRun(m.dpkg).wall;
    std::vector<double> idle = m.idle;
    std::sort(idle.begin(), idle.end());
    std::printf(
        "\n| Data work of the 900 MiB run (its time less the demo run's) | One cp + sync, "
        "%.2f s after the freeing (%.2f to %.2f) | Ratio | The cp right after the freeing "
        "| Its ratio | dpkg -i | Its ratio | Goal |\n|---|---|---|---|---|---|---|---|\n"
        "| %.2f s | %.2f s | %.2f x | %.2f s | %.2f x | %.2f s | %.2f x | at most 1.2 x on a "
        "disk, 1.3 x in memory |\n",
        idle[idle.size() / 2], idle.front(), idle.back(), dataWork, cp, dataWork / cp, cpAtOnce,
        dataWork / cpAtOnce, dpkg, dpkg / cp);

    const RunFigures& median = MedianRun(m.large);
    const Gaps& gaps = *median.gaps;
    std::printf(
        "\n| 900 MiB program (the median round), by status caption | From | Wall time "
        "| Processor time | Longest gap |\n|---|---|---|---|---|\n");
    for (const Phase& phase : gaps.phases) {
        std::printf("| \"%s\" | %.2f s | %.2f s | %.3f s | %.1f ms |\n", phase.caption.c_str(),
                    phase.from, phase.wall, phase.processor, phase.longestGapMs);
    }
    std::printf(
        "\n| Longest gap between handled events, 900 MiB program | Under the caption | Gaps "
        "over 100 ms | Goal |\n|---|---|---|---|\n");
    for (std::size_t round = 0; round < m.large.size(); ++round) {
        const Gaps& run = *m.large[round].gaps;
        std::printf("| round %zu: %.1f ms | \"%s\" | %d | at most 100 ms |\n", round + 1,
                    run.longestMs, run.longestCaption.c_str(), run.over100ms);
    }
    std::printf(
        "\n| Peak resident memory | after the demo run | after the 900 MiB runs | Goal |\n"
        "|---|---|---|---|\n| the measuring process | %.1f MiB | %.1f MiB | flat |\n",
        static_cast<double>(m.demoPeakKiB) / 1024, static_cast<double>(m.largePeakKiB) / 1024);
}

// The installations' menu and desktop entries stay in the scratch folder, out of the
// person's menus and desktop.
void KeepEntriesIn(const fs::path& folder) {
    setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    fs::create_directories(folder / "config");
    std::ofstream(folder / "config/user-dirs.dirs")
        << "XDG_DESKTOP_DIR=\"" << (folder / "desktop").string() << "\"\n";
}

// The kernel keeps what a processor frees, up to some 450 MiB here, in lists of that
// processor's own, where its next writes find it; a write from the other processor gets
// memory the host may have taken back, and the same 900 MiB then take up to three times as
// long. Which processor the scheduler gave each contender would decide its time, so the
// measuring process, its threads and every program it starts stay on the one it started on.
void KeepToOneProcessor() {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(static_cast<std::size_t>(sched_getcpu()), &one);
    sched_setaffinity(0, sizeof one, &one);
}

int RunChild(int argc, char** argv, const fs::path& scratch) {
    KeepToOneProcessor();
    QApplication application(argc, argv);
    PrepareApplication();
    win::CoInitialize(nullptr);
    const fs::path programFolder = QCoreApplication::applicationDirPath().toStdString();
    KeepEntriesIn(scratch / "entries");
    try {
        Measured m;
        std::printf("Installing the demo payload (about 20 s) ...\n");
        std::fflush(stdout);
        m.demo = Install(scratch / "prefix-demo", programFolder, false);
        m.demoPeakKiB = PeakResidentKiB();
        fs::remove_all(scratch / "prefix-demo");

        std::printf("Building a payload with a 900 MiB program ...\n");
        std::fflush(stdout);
        BuildLargePayload(programFolder / "Setup.data", scratch / "payload");
        const fs::path largePayload = scratch / "payload" / "Setup.data";
        const fs::path package = scratch / "payload" / "korvane-bench.deb";
        // The contenders each write 900 MiB into new files as long after 1800 MiB of files
        // went as the run does: all find the same state of the disk, the page cache and
        // memory. One cp goes right after, as a cp on its own would.
        m.reference = WriteAsMuchAsTheLargeRun(scratch / "reference.bin");
        const fs::path freed = scratch / "freed.bin";
        for (int round = 1; round <= kRounds; ++round) {
            std::printf(
                "Round %d of %d: the installation, cp + sync twice, dpkg -i (about 45 s) ...\n",
                round, kRounds);
            std::fflush(stdout);
            const auto runFreed = FreeTwiceTheRunsBytes(freed);
            m.large.push_back(Install(scratch / "prefix-large", scratch / "payload", true));
            fs::remove_all(scratch / "prefix-large");
            const Clock::duration idle = IdleBeforeProgram(m.large.back(), runFreed);
            m.idle.push_back(Seconds(idle));
            std::this_thread::sleep_until(FreeTwiceTheRunsBytes(freed) + idle);
            m.cp.push_back(CopyThePayloadOnce(largePayload, scratch));
            FreeTwiceTheRunsBytes(freed);
            m.cpAtOnce.push_back(CopyThePayloadOnce(largePayload, scratch));
            std::this_thread::sleep_until(FreeTwiceTheRunsBytes(freed) + idle);
            m.dpkg.push_back(InstallThePackage(package, scratch));
        }
        m.largePeakKiB = PeakResidentKiB();
        fs::remove_all(scratch / "payload");

        PrintTables(m);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench-install: %s\n", error.what());
        return 1;
    }
    return 0;
}

// ---- The parent: scratch folder, child, clean-up ----

volatile sig_atomic_t childPid = 0;

void StopChild(int) {
    if (childPid > 0) kill(childPid, SIGTERM);
}

int RunInChild(const fs::path& scratch) {
    // Signals are held until the child's id is known, so that none ends the parent before
    // it can clean up; the child starts with none held.
    sigset_t ending, previous;
    sigemptyset(&ending);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&ending, signal);
    sigprocmask(SIG_BLOCK, &ending, &previous);
    struct sigaction stop {};
    stop.sa_handler = StopChild;
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(signal, &stop, nullptr);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setsigmask(&attributes, &previous);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    std::string self = "/proc/self/exe", flag = "--child", folder = scratch.string();
    char* argv[] = {self.data(), flag.data(), folder.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self.c_str(), nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
        std::fprintf(stderr, "bench-install: cannot start the measuring process\n");
        return 1;
    }
    childPid = pid;
    sigprocmask(SIG_SETMASK, &previous, nullptr);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status))
        std::fprintf(stderr, "bench-install: ended by signal %d\n", WTERMSIG(status));
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--child") return RunChild(argc, argv, argv[2]);

    const fs::path parent = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
    std::string pattern = (parent / "bench-install-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::fprintf(stderr, "bench-install: cannot make a scratch folder in %s\n", parent.c_str());
        return 1;
    }
    const fs::path scratch = pattern;
    // Offscreen unless another platform is asked for; never a person's own prefix.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const int result = RunInChild(scratch);
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    return result;
}
