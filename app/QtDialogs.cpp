#include "app/QtDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>

#include "app/ScreenCentring.h"
#include "platform/core/CodePage.h"
#include "platform/core/SetupError.h"
#include "platform/files/PathMapping.h"

namespace {

// A dialog must show whatever it is given, above all an error box: a text that is not code
// page 936 shows its stray bytes as \xNN instead of failing inside the error handler.
QString Ui(const std::string& gbk) {
    try {
        return QString::fromStdString(cp936::ToUtf8(gbk));
    } catch (const core::SetupError&) {
        QString shown;
        for (const char c : gbk) {
            const auto byte = static_cast<unsigned char>(c);
            shown += byte < 0x80 ? QString(QChar(byte))
                                 : QStringLiteral("\\x%1").arg(byte, 2, 16, QChar('0'));
        }
        return shown;
    }
}

// The window the person works in, which every dialog belongs to: the display keeps the
// dialog over it, and where it places windows itself (Wayland) opens it there.
QWidget* MainWindow() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->windowType() == Qt::Window) return window;
    return nullptr;
}

// A dialog centred on the screen by its frame, as the system's dialogs are, once it has
// the size its show event gives it.
template <typename Dialog>
class Centred : public Dialog {
public:
    using Dialog::Dialog;

protected:
    void showEvent(QShowEvent* event) override {
        Dialog::showEvent(event);
        centring_.Shown();
    }

private:
    ScreenCentring centring_{this};
};

// A box at least as wide as its caption in a bold title-bar face, with room for the title
// bar's icon and buttons: a short message would otherwise cut the caption to "Korvane通用…".
void WidenForCaption(QMessageBox& box) {
    constexpr int kTitleBarControls = 140;
    QFont bold = box.font();
    bold.setBold(true);
    const int width = QFontMetrics(bold).horizontalAdvance(box.windowTitle()) + kTitleBarControls;
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

QMessageBox::StandardButton Show(QMessageBox::Icon icon, const std::string& caption,
                                 const std::string& text, QMessageBox::StandardButtons buttons,
                                 QMessageBox::StandardButton defaultButton) {
    Centred<QMessageBox> box(icon, Ui(caption), Ui(text), buttons, MainWindow());
    box.setDefaultButton(defaultButton);
    box.setTextFormat(Qt::PlainText);
    WidenForCaption(box);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString StartDirectory(const std::string& startFolder) {
    try {
        return QString::fromStdString(files::HostPath(startFolder).string());
    } catch (const core::SetupError&) {
        return {};  // a drive that does not exist: the dialog starts where it likes
    }
}

}  // namespace

void QtDialogs::MessageDialog(const std::string& caption, const std::string& text) {
    Show(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, QMessageBox::Ok);
}

void QtDialogs::ErrorBox(const std::string& caption, const std::string& text) {
    Show(QMessageBox::Critical, caption, text, QMessageBox::Ok, QMessageBox::Ok);
}

bool QtDialogs::YesNoBox(const std::string& caption, const std::string& text) {
    return Show(QMessageBox::NoIcon, caption, text, QMessageBox::Yes | QMessageBox::No,
                QMessageBox::Yes) == QMessageBox::Yes;
}

std::optional<ChosenFolder> QtDialogs::BrowseForFolder(const std::string& startFolder) {
    Centred<QFileDialog> browser(MainWindow(), QString(), StartDirectory(startFolder));
    browser.setFileMode(QFileDialog::Directory);
    browser.setOption(QFileDialog::ShowDirsOnly);
    if (browser.exec() != QDialog::Accepted || browser.selectedFiles().isEmpty())
        return std::nullopt;
    const std::filesystem::path folder(browser.selectedFiles().constFirst().toStdString());
    try {
        // No trailing backslash but for a drive's root ("D:\"), as the system's browser answers.
        return ChosenFolder(files::WindowsPath(folder));
    } catch (const core::SetupError&) {
        return ChosenFolder(files::ShownWindowsPath(folder), false);
    }
}
