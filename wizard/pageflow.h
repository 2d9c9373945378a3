#pragma once

namespace tarvelin {

class GuardedTimer;

// What the pages ask of the window: the page switches, the end of the program and the shared
// one-second timer.
class PageFlow
{
public:
    virtual ~PageFlow() = default;

    virtual void ShowRegInfo() = 0;
    virtual void ShowRegTest() = 0;
    virtual void ShowRegFinish() = 0;
    virtual void StartFadeOut() = 0;
    virtual GuardedTimer& SecTimer() = 0;
};

} // namespace tarvelin
