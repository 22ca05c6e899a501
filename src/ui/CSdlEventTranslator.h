#pragma once
// Turns one SDL event into the window messages of the host window it concerns.

union SDL_Event;

namespace miniwnd {

class CSdlEventTranslator {
public:
    static void Translate(const SDL_Event& event);
};

} // namespace miniwnd
