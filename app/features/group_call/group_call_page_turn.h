#pragma once

namespace vt {

// How many group-call pages hold the call open. A page being popped can outlive the page
// pushed after it (the view destroys it once its transition ends), and a page that refused to
// join can stand over the page of the running call: only the last page that had opened the
// call closes the page on the session host.
class GroupCallPageTurn {
public:
    void opened() { ++m_open; }
    // True when that was the last open page.
    bool closed()
    {
        if (m_open > 0) {
            --m_open;
        }
        return m_open == 0;
    }
    [[nodiscard]] bool anyOpen() const { return m_open > 0; }

private:
    int m_open = 0;
};

} // namespace vt
