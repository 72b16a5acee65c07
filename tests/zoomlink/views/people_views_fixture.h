#pragma once

// The people views on fakes: the harness runner whose direct connection the test moves through
// its states, and a panel edit flag and finder state of their own.

#include "runner_fixture.h"
#include "ui/panel_editing.h"
#include "zoomlink/people_finder_query.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace larkspan::testing {

using Kind = ZoomLink::State::Kind;

inline ZoomPerson person(std::uint64_t id, const QString& name, bool videoOn = true, bool handRaised = false)
{
    ZoomPerson p;
    p.id = id;
    p.name = name;
    p.videoOn = videoOn;
    p.handRaised = handRaised;
    return p;
}

inline ZoomPerson host(std::uint64_t id, const QString& name)
{
    ZoomPerson p = person(id, name);
    p.isMe = true;
    p.isHost = true;
    return p;
}

// Types the text into the widget one key at a time, as a person would.
inline void typeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &release);
    }
}

struct PeopleWorld {
    PeopleWorld() { connect(); }

    // Connected and in a meeting with these people.
    void connect(const QList<ZoomPerson>& people = {})
    {
        h.link.setState(ZoomLink::State::of(Kind::connected));
        h.link.setIsLinked(true);
        h.link.setInMeeting(true);
        h.link.setPeople(people);
    }
    // Keeps the engine queue busy with a held send, so the person actions queued behind it
    // stay in flight until freeQueue().
    void busyQueue()
    {
        h.engines.zoom->hold();
        h.runner->sendPreset(QStringLiteral("hello"));
        h.pumpMain();
    }
    void freeQueue()
    {
        h.engines.zoom->release();
        h.settle();
        pump();
    }
    // Once the queue has run: the last log line is the action `logId` and the runner's last
    // result names `resultId`.
    void expectRan(const QString& logId, const QString& resultId, const char* what)
    {
        h.settle();
        ASSERT_FALSE(h.logLines().isEmpty()) << what;
        EXPECT_TRUE(h.logLines().last().startsWith(logId + u'\t')) << what;
        ASSERT_TRUE(runner.lastResult()) << what;
        EXPECT_EQ(runner.lastResult()->id, resultId) << what;
    }
    // Runs every queued row deletion and main-thread step.
    void pump()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::sendPostedEvents();
        }
    }

    RunnerHarness h;
    PeopleZoomLink& link = h.link;
    ActionRunner& runner = *h.runner;
    PanelEditing edit;
    PeopleFinderQuery finder;
};

} // namespace larkspan::testing
