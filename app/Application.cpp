#include "app/Application.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>

#include "app/Accessibility.h"
#include "app/QtTranslation.h"
#include "platform/core/CodePage.h"

using namespace cp936::literals;

namespace {

const std::string kApplicationTitle = "Korvane通用机器设备管理系统-安装向导"_gbk;

// A distribution folder carries the Song face in "fonts" beside the program, so that the
// window reads on a machine without any Chinese face. It is taken whenever it is there, even
// where the system has a face of its own: every machine then draws the same glyphs.
void LoadBundledFaces() {
    const QDir folder(QCoreApplication::applicationDirPath() + QStringLiteral("/fonts"));
    const QStringList faces =
        folder.entryList({QStringLiteral("*.ttc"), QStringLiteral("*.ttf")}, QDir::Files);
    for (const QString& face : faces) QFontDatabase::addApplicationFont(folder.filePath(face));
}

}  // namespace

void PrepareApplication() {
    Q_INIT_RESOURCE(artwork);
    // The name a desktop knows the program by (the X11 window class, the Wayland
    // application id): ASCII, so it reads the same in every locale. The title is the
    // windows' own captions.
    QCoreApplication::setApplicationName(QStringLiteral("korvane-setup"));
    QGuiApplication::setDesktopFileName(QStringLiteral("korvane-setup"));
    LoadBundledFaces();
    // The form's face is "宋体". On Linux a Song face stands in for it, the first of these
    // that is installed: AR PL UMing, then other CJK serif faces with like metrics, so the
    // window never falls back to a Latin face.
    QFont::insertSubstitutions(
        QStringLiteral("宋体"),
        {QStringLiteral("AR PL UMing CN"), QStringLiteral("AR PL UMing TW"),
         QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Source Han Serif SC"),
         QStringLiteral("Source Han Serif CN"), QStringLiteral("AR PL SungtiL GB"),
         QStringLiteral("Noto Serif CJK TC")});
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/artwork/icon.png")));
    LoadQtTranslation();
    InstallAccessibility();
}

std::string ApplicationTitle() { return kApplicationTitle; }
