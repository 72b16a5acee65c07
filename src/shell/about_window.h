#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>

namespace larkspan {

class WindowPresenter;

// The small window that says which application and which version runs.
class AboutWindow {
public:
    static const QString id;

    static void show();
    static void show(WindowPresenter& presenter);
};

// What the About window shows, top to bottom.
class AboutView : public QWidget {
    Q_OBJECT
public:
    explicit AboutView(QWidget* parent = nullptr);

    static QString versionText(); // "Version " and this build's version
    static const QString tagline;
    static const QString notice;

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyAppearance();
};

// The application's icon from the shipped resources, installed as every window's icon when
// none is set yet.
QIcon applicationIcon();

} // namespace larkspan
