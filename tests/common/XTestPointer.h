#pragma once

#include <memory>

// The pointer as the X server itself moves and clicks it (the XTest extension), on a connection of the caller's
// own: the events reach a JUCE window as a player's would, through the server and the app's own connection. Kept
// apart from JUCE's headers, which clash with Xlib's names.
namespace tessiktest
{
class XTestPointer
{
public:
    XTestPointer();
    ~XTestPointer();

    /** False without an X server or without its XTest extension. */
    bool isAvailable() const noexcept;

    /** Each returns once the server has handled it, and sent whatever events it makes. */
    void moveTo (int x, int y);
    void click();

private:
    struct Connection;
    std::unique_ptr<Connection> connection;
};
} // namespace tessiktest
