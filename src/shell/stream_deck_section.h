#pragma once

#include "endpoint/stream_deck_installer.h"

#include <functional>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace larkspan {

// Where "Get Stream Deck" sends the host: the page of the program that runs Stream Deck plug-ins
// on this system (OpenDeck).
inline constexpr char streamDeckHostPage[] = "https://github.com/nekename/OpenDeck";

// What the section shows for a status: symbol, its colour's name, title, description and the
// labels of its buttons.
struct StreamDeckLook {
    QString symbol;
    QString colour; // "secondary", "accent", "green" or "orange"
    QString title;
    QString description;
    QStringList buttons;
};
StreamDeckLook streamDeckLook(StreamDeckInstaller::Status status);

// The block at the foot of the Quick Panel tab: whether the Stream Deck plug-in is installed and
// current, one click to install, reinstall or update it, and the installer's sentence. The
// install runs off the main thread; its result and the re-read status come back on the main
// queue, and the status alone decides the look.
class StreamDeckSection : public QWidget {
    Q_OBJECT

public:
    struct Services {
        std::function<StreamDeckInstaller::Status()> status;
        std::function<std::pair<bool, QString>()> install; // runs on a worker thread
        std::function<void()> openHostPage;
    };
    // The real installer (restarting Stream Deck after an install) and the person's browser.
    static Services defaultServices();

    explicit StreamDeckSection(QWidget* parent = nullptr);
    StreamDeckSection(Services services, QWidget* parent = nullptr);

    StreamDeckInstaller::Status status() const { return status_; }
    QString message() const { return message_; }
    bool isBusy() const { return busy_; }

    // Reads the status again ("Recheck", and every time the section comes on screen).
    void recheck();
    // Starts an install; nothing while one runs.
    void install();

    // The buttons on show now, by label (for tests and accessibility checks).
    QStringList visibleButtons() const;
    QPushButton* button(const QString& label) const;

Q_SIGNALS:
    void changed();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void render();

    Services services_;
    StreamDeckInstaller::Status status_ = StreamDeckInstaller::Status::streamDeckMissing;
    QString message_;
    bool busy_ = false;

    QLabel* symbol_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* description_ = nullptr;
    QLabel* messageLabel_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QList<QPushButton*> buttons_;
};

} // namespace larkspan
