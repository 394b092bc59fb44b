/*
 * Gives a screen reader an interface for two custom widgets: the splash picture becomes a button
 * with a press action, and the gauge becomes a progress bar with a 0..100 value. A factory
 * registered with Qt's accessibility system is asked about each object. It picks the wrapper by
 * the object's dynamic type and returns null for anything else, which leaves Qt's own interfaces
 * in place.
 */
#include "app/Accessibility.h"

#include <QAccessibleWidget>

#include "app/Gauge.h"
#include "app/PictureBox.h"

namespace {

// A press does what a click does; the description is the tool tip ("点击开始安装").
class SplashAccessible : public QAccessibleWidget {
public:
    explicit SplashAccessible(SplashPicture* splash)
        : QAccessibleWidget(splash, QAccessible::Button) {}

    QStringList actionNames() const override {
        // The press action is placed ahead of the base widget's actions, so it stands first in the
        // list a screen reader is given.
        return QStringList(pressAction()) + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override {
        if (action == pressAction())
            static_cast<SplashPicture*>(widget())->Click();
        else
            QAccessibleWidget::doAction(action);
    }
};

class GaugeAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit GaugeAccessible(Gauge* gauge) : QAccessibleWidget(gauge, QAccessible::ProgressBar) {}

    // Qt asks for the value interface through this cast; without this branch the gauge would
    // report no value even though the class implements one.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text type) const override {
        // The spoken value carries the percent sign: a progress of 42 reads as "42%".
        if (type == QAccessible::Value) return QString::number(Progress()) + QLatin1Char('%');
        return QAccessibleWidget::text(type);
    }

    QVariant currentValue() const override { return Progress(); }
    // The person reads the gauge; only the installation moves it.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

private:
    int Progress() const { return static_cast<const Gauge*>(widget())->Progress(); }
};

QAccessibleInterface* WindowControls(const QString&, QObject* object) {
    if (auto* splash = dynamic_cast<SplashPicture*>(object)) return new SplashAccessible(splash);
    if (auto* gauge = dynamic_cast<Gauge*>(object)) return new GaugeAccessible(gauge);
    // Null lets Qt build its usual interface for every other object.
    return nullptr;
}

}  // namespace

void InstallAccessibility() { QAccessible::installFactory(WindowControls); }
