#pragma once

#include "wizard/guardedtimer.h"
#include "wizard/messagebox.h"
#include "wizard/pageflow.h"

#include <QStringList>

// Records the page switches it is asked for, and the message boxes, in one log, so a test sees
// their order.
class FakeFlow : public tarvelin::PageFlow
{
public:
    FakeFlow()
    {
        tarvelin::SetMessageBoxHook([this](const tarvelin::MessageBoxRequest& box) {
            log.append(QStringLiteral("box ") + box.caption + QStringLiteral(": ") + box.text);
            boxIsError.append(box.kind == tarvelin::MessageKind::Error);
        });
    }
    ~FakeFlow() override { tarvelin::SetMessageBoxHook({}); }

    void ShowRegInfo() override { log.append(QStringLiteral("ShowRegInfo")); }
    void ShowRegTest() override { log.append(QStringLiteral("ShowRegTest")); }
    void ShowRegFinish() override { log.append(QStringLiteral("ShowRegFinish")); }
    void StartFadeOut() override { log.append(QStringLiteral("StartFadeOut")); }
    tarvelin::GuardedTimer& SecTimer() override { return secTimer; }

    QStringList log;
    QList<bool> boxIsError;
    tarvelin::GuardedTimer secTimer{QStringLiteral("SecTimer"), 1000, nullptr};
};
