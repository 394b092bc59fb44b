#include "app/Application.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>

#include "app/UiText.h"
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
    // Kept as the application name, not the display name: Qt would append a display name
    // to the form's caption, which must read "...安装程序" alone.
    QCoreApplication::setApplicationName(Ui(kApplicationTitle));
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
}

std::string ApplicationTitle() { return kApplicationTitle; }
