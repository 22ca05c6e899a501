/*
 * Sleeps in SDL until an event arrives or the timeout passes, then translates every pending event
 * into window messages. Wake pushes a private user event, registered at construction, whose only
 * effect is to end the wait.
 */
#include "CSdlLoopWaiter.h"

#include "CSdlEventTranslator.h"

#include <SDL.h>
#include <climits>

namespace miniwnd {

CSdlLoopWaiter::CSdlLoopWaiter() : m_wakeEvent(SDL_RegisterEvents(1)) {}

void CSdlLoopWaiter::Wait(platform::DWORD timeoutMs)
{
    SDL_Event event;
    int got = 0;
    // INFINITE, or any timeout too large for SDL's int parameter, waits without a limit.
    if (timeoutMs == platform::INFINITE || timeoutMs > platform::DWORD(INT_MAX))
        got = SDL_WaitEvent(&event);
    else
        got = SDL_WaitEventTimeout(&event, int(timeoutMs));
    // After the first event the queue is drained without blocking; wake events are skipped, not
    // translated.
    while (got) {
        if (event.type != m_wakeEvent) CSdlEventTranslator::Translate(event);
        got = SDL_PollEvent(&event);
    }
}

void CSdlLoopWaiter::Wake()
{
    SDL_Event event{};
    event.type = m_wakeEvent;
    SDL_PushEvent(&event);
}

} // namespace miniwnd
