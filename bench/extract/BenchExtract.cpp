// How writing a payload record out to its file compares with cp, what memory it takes, and
// how long the window would go without its messages being pumped.
//
//   bench-extract [DISK_FOLDER [MEMORY_FOLDER]]
//
// Builds payloads whose first record holds 1 MiB and 900 MiB in two places, by default
// bench-scratch beside the program's folder (on the disk) and a folder in /dev/shm (in
// memory, where a fast SSD would put the work), each needing about 3 GiB. Round by round,
// alternating the places, with the page cache in the same state for each contender, it times
// cp of an equal file (and cp followed by a flush of the copy) against extracting the record
// as the installation does, each in a fresh process that reports its own peak resident
// memory. Run it on a Release build.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "install/PayloadExtraction.h"
#include "platform/database/Database.h"
#include "platform/files/PathMapping.h"
#include "platform/registry/PrefixSkeleton.h"
#include "tools/korvane-payload/Payload.h"

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::int64_t kMiB = 1024 * 1024;
constexpr int kRounds = 7;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// ---- The measured child: extract record 1 and report the longest gap ----

// checked: as the installation saves a record, its digest checked as it streams; otherwise
// the value alone. Either way the file is durable when the child ends, as in an installation.
int ExtractInChild(const std::string& payload, const std::string& out, bool checked) {
    database::DbConnection connection;
    connection.SetConnectionString(
        "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + files::WindowsPath(payload) +
        ";Persist Security Info=False;Jet OLEDB:Database");
    connection.SetLoginPrompt(false);
    connection.Open();
    database::DbQuery query(connection);
    OpenPayloadRecords(query, files::WindowsPath(payload));
    auto last = Clock::now();
    Clock::duration longest{};
    const core::ChunkHook hook = [&] {
        const auto now = Clock::now();
        longest = std::max(longest, now - last);
        last = now;
    };
    if (checked) {
        SavePayloadRecord(query, files::WindowsPath(out), hook).Place(hook);
    } else {
        query.FieldByName("FDB").SaveToFile(files::WindowsPath(out), hook);
    }
    query.Close();
    connection.Close();
    const auto end = Clock::now();
    longest = std::max(longest, end - last);
    std::printf("%.6f %ld\n", Seconds(longest), PeakResidentKiB());
    return 0;
}

// ---- The parent ----

struct Run {
    double seconds = 0;
    double cpuSeconds = 0;  // user and system
    double longestGap = 0;  // extractions only
    long peakKiB = 0;       // extractions only
};

Run& operator+=(Run& sum, const Run& more) {
    sum.seconds += more.seconds;
    sum.cpuSeconds += more.cpuSeconds;
    return sum;
}

// Runs a program to its end; its wall time, processor time and first output line.
Run Spawn(const std::vector<std::string>& args, std::string* output = nullptr) {
    const fs::path capture =
        fs::temp_directory_path() / ("bench-extract-" + std::to_string(getpid()));
    const ChildRun child = RunChild(args, capture);
    if (output) std::getline(std::ifstream(capture), *output);
    fs::remove(capture);
    if (!child.succeeded) {
        std::fprintf(stderr, "%s failed\n", args[0].c_str());
        std::exit(1);
    }
    return {child.seconds, child.cpuSeconds, 0, 0};
}

void WriteRandomFile(const fs::path& file, std::int64_t size) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    std::mt19937_64 random(42);
    std::vector<std::uint64_t> chunk(kMiB / 8);
    for (std::int64_t written = 0; written < size; written += kMiB) {
        for (auto& word : chunk) word = random();
        out.write(reinterpret_cast<const char*>(chunk.data()), std::min(kMiB, size - written));
    }
}

// Reading a file whole puts it in the page cache, so no contender pays for reading the disk.
void Warm(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> chunk(kMiB);
    while (in.read(chunk.data(), kMiB) || in.gcount() > 0) {
    }
}

fs::path MakePayload(const fs::path& scratch, const std::string& name, std::int64_t size) {
    const fs::path record = scratch / (name + ".bin");
    WriteRandomFile(record, size);
    const fs::path tiny = scratch / "tiny.bin";
    WriteRandomFile(tiny, 16);
    const fs::path payload = scratch / (name + ".data");
    payload::Build(payload, {record, tiny, tiny, tiny, tiny, tiny});
    return payload;
}

// Each contender writes into space the last one just freed, with nothing left to write back.
void Clear(const fs::path& out) {
    fs::remove(out);
    sync();
}

Run Extract(const std::string& self, const fs::path& payload, const fs::path& out, bool checked) {
    Clear(out);
    std::string output;
    // Timed from outside, as cp is: process start included for both.
    Run run = Spawn(
        {self, "--child", payload.string(), out.string(), checked ? "checked" : "plain"}, &output);
    std::sscanf(output.c_str(), "%lf %ld", &run.longestGap, &run.peakKiB);
    return run;
}

// durable: cp followed by a flush of the copy (sync FILE), as the extraction flushes its file.
Run CopyWithCp(const fs::path& from, const fs::path& to, bool durable) {
    Clear(to);
    Run run = Spawn({"/bin/cp", from.string(), to.string()});
    if (durable) run += Spawn({"/bin/sync", to.string()});
    return run;
}

// One place the benchmark writes in, with its payloads and the rounds measured there.
struct Place {
    std::string name;
    fs::path scratch;
    fs::path small, big, bigRecord;
    std::vector<Run> cp, durableCp, plain, checked, small1MiB;
};

void MakePayloads(Place& place) {
    fs::create_directories(place.scratch);
    std::printf("Making payloads in %s ...\n", place.scratch.c_str());
    std::fflush(stdout);
    place.small = MakePayload(place.scratch, "record-1MiB", kMiB);
    place.big = MakePayload(place.scratch, "record-900MiB", 900 * kMiB);
    place.bigRecord = place.scratch / "record-900MiB.bin";
    // Not counted: settles the writeback of the files just made.
    CopyWithCp(place.bigRecord, place.scratch / "out.bin", true);
    Clear(place.scratch / "out.bin");
}

void MeasureRound(const std::string& self, Place& p, int round) {
    const fs::path out = p.scratch / "out.bin";
    Warm(p.bigRecord);
    Warm(p.big);
    p.cp.push_back(CopyWithCp(p.bigRecord, out, false));
    p.durableCp.push_back(CopyWithCp(p.bigRecord, out, true));
    Warm(p.big);
    p.plain.push_back(Extract(self, p.big, out, false));
    Warm(p.big);
    p.checked.push_back(Extract(self, p.big, out, true));
    p.small1MiB.push_back(Extract(self, p.small, out, true));
    Clear(out);
    std::printf(
        "round %d, %s: cp %.3f s, cp and flush %.3f s, extraction %.3f s, checked %.3f s "
        "(processor %.3f s, %.3f s, %.3f s, %.3f s)\n",
        round + 1, p.name.c_str(), p.cp.back().seconds, p.durableCp.back().seconds,
        p.plain.back().seconds, p.checked.back().seconds, p.cp.back().cpuSeconds,
        p.durableCp.back().cpuSeconds, p.plain.back().cpuSeconds, p.checked.back().cpuSeconds);
    std::fflush(stdout);
}

// Times vary with whatever else the machine runs: the least of the rounds is the one least
// disturbed.
template <typename Member>
double Least(const std::vector<Run>& runs, Member member) {
    double least = static_cast<double>(runs.front().*member);
    for (const Run& run : runs) least = std::min(least, static_cast<double>(run.*member));
    return least;
}

template <typename Member>
double Most(const std::vector<Run>& runs, Member member) {
    double most = 0;
    for (const Run& run : runs) most = std::max(most, static_cast<double>(run.*member));
    return most;
}

void PrintTable(const std::vector<Place>& places) {
    std::printf("\n| Measure (%d rounds, least of them) |", kRounds);
    for (const Place& p : places) std::printf(" %s |", p.name.c_str());
    std::printf(" Goal |\n|---|");
    for (std::size_t i = 0; i < places.size(); ++i) std::printf("---|");
    std::printf("---|\n");
    const auto row = [&](const char* measure, const char* goal, auto value, const char* unit) {
        std::printf("| %s |", measure);
        for (const Place& p : places) std::printf(" %.3f %s |", value(p), unit);
        std::printf(" %s |\n", goal);
    };
    const auto wall = &Run::seconds;
    const auto cpu = &Run::cpuSeconds;
    row(
        "cp of a 900 MiB file", "", [&](const Place& p) { return Least(p.cp, wall); }, "s");
    row(
        "cp, then the copy flushed", "", [&](const Place& p) { return Least(p.durableCp, wall); },
        "s");
    row(
        "extraction, unchecked", "", [&](const Place& p) { return Least(p.plain, wall); }, "s");
    row(
        "extraction with its XXH3-128 checked", "",
        [&](const Place& p) { return Least(p.checked, wall); }, "s");
    row(
        "checked extraction / cp", "at most 1.1 x in memory",
        [&](const Place& p) { return Least(p.checked, wall) / Least(p.cp, wall); }, "x");
    row(
        "checked extraction / cp and flush", "at most 1.1 x on disk",
        [&](const Place& p) { return Least(p.checked, wall) / Least(p.durableCp, wall); }, "x");
    row(
        "unchecked extraction / cp and flush", "",
        [&](const Place& p) { return Least(p.plain, wall) / Least(p.durableCp, wall); }, "x");
    row(
        "processor time: cp and flush", "", [&](const Place& p) { return Least(p.durableCp, cpu); },
        "s");
    row(
        "processor time: checked extraction", "",
        [&](const Place& p) { return Least(p.checked, cpu); }, "s");
    const auto peak = &Run::peakKiB;
    row(
        "peak resident memory, 1 MiB record (MiB)", "",
        [&](const Place& p) { return Most(p.small1MiB, peak) / 1024; }, "");
    row(
        "peak resident memory, 900 MiB record (MiB)", "",
        [&](const Place& p) { return Most(p.checked, peak) / 1024; }, "");
    row(
        "growth from 1 MiB to 900 MiB (MiB)", "under 8 MiB",
        [&](const Place& p) { return (Most(p.checked, peak) - Least(p.small1MiB, peak)) / 1024; },
        "");
    row(
        "longest gap between chunk hooks, any round (ms)", "at most 100 ms",
        [&](const Place& p) {
            return std::max(Most(p.plain, &Run::longestGap), Most(p.checked, &Run::longestGap)) *
                   1000;
        },
        "");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--child") {
        return ExtractInChild(argv[2], argv[3], std::string(argv[4]) == "checked");
    }
    const std::string self = fs::canonical("/proc/self/exe").string();
    std::vector<Place> places(2);
    places[0].name = "disk";
    places[0].scratch =
        argc > 1 ? fs::path(argv[1]) : fs::path(self).parent_path().parent_path() / "bench-scratch";
    places[1].name = "memory";
    places[1].scratch = argc > 2
                            ? fs::path(argv[2])
                            : fs::path("/dev/shm") / ("bench-extract-" + std::to_string(getpid()));
    setenv("WINEPREFIX", (places[0].scratch / "prefix").c_str(), 1);
    fs::create_directories(places[0].scratch);
    registry::EnsurePrefix();
    for (Place& place : places) MakePayloads(place);
    for (int round = 0; round < kRounds; ++round) {
        for (Place& place : places) MeasureRound(self, place, round);
    }
    PrintTable(places);
    for (const Place& place : places) fs::remove_all(place.scratch);
    return 0;
}
