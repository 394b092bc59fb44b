#include "app/Application.h"

#include <QApplication>
#include <QFont>
#include <QIcon>

#include "app/Accessibility.h"
#include "app/QtTranslation.h"
#include "platform/core/CodePage.h"

using namespace cp936::literals;

namespace {

const std::string kApplicationTitle = "Korvane通用机器设备管理系统-安装向导"_gbk;

}  // namespace

void PrepareApplication() {
    Q_INIT_RESOURCE(artwork);
    // The name a desktop knows the program by (the X11 window class, the Wayland
    // application id): ASCII, so it reads the same in every locale. The title is the
    // windows' own captions.
    QCoreApplication::setApplicationName(QStringLiteral("korvane-setup"));
    QGuiApplication::setDesktopFileName(QStringLiteral("korvane-setup"));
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
