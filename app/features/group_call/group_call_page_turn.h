#pragma once

namespace vt {

// Which group-call page is the open one. A page being popped can outlive the page pushed
// after it (the view destroys it once its transition ends); only the newest page may close
// the page on the session host, so an old page going never marks the new one closed.
class GroupCallPageTurn {
public:
    void claim(const void* page) { m_current = page; }
    // True when `page` held the turn (it is released).
    bool release(const void* page)
    {
        if (m_current != page) {
            return false;
        }
        m_current = nullptr;
        return true;
    }
    [[nodiscard]] bool free() const { return m_current == nullptr; }

private:
    const void* m_current = nullptr;
};

} // namespace vt
