#pragma once

#include <QObject>
#include <QString>

namespace larkspan {

// Whether the Quick Panel's find-by-name spotlight field is open and what it searches for. The
// panel, the spotlight link and an ambiguous spotlight name all open it; opening the panel with
// its hotkey closes it. Main thread only.
class PeopleFinderQuery : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool open READ open WRITE setOpen NOTIFY openChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)

public:
    explicit PeopleFinderQuery(QObject* parent = nullptr);

    // Made on first use, on the main thread, and kept for the whole run.
    static PeopleFinderQuery& shared();

    bool open() const { return open_; }
    // An equal value changes nothing and notifies no one.
    void setOpen(bool open);
    QString query() const { return query_; }
    void setQuery(const QString& query);

Q_SIGNALS:
    void openChanged();
    void queryChanged();

private:
    bool open_ = false;
    QString query_;
};

} // namespace larkspan
