#pragma once

#include "data/model/message.h"

#include <functional>

namespace vt {

class AppI18n;
class MusicCardPlayer;
class NoticeBus;

// What a tap on a shared song or article does. The music and news screens put their own
// opener in place; until then a tap says the screen is not available yet.
class SharedCardOpener {
public:
    virtual ~SharedCardOpener() = default;
    virtual void openMusic(const Message& message) = 0;
    virtual void openNews(const Message& message) = 0;
};

class UnavailableCardOpener final : public SharedCardOpener {
public:
    UnavailableCardOpener(NoticeBus& notices, AppI18n& i18n);
    void openMusic(const Message& message) override;
    void openNews(const Message& message) override;

private:
    NoticeBus& m_notices;
    AppI18n& m_i18n;
};

// Music cards play through the engine's music player, made on the first tap; news cards open
// their article.
class ChatCardOpener final : public SharedCardOpener {
public:
    // `news`: how a news card opens (none: not available yet).
    ChatCardOpener(std::function<MusicCardPlayer&()> music, NoticeBus& notices, AppI18n& i18n,
        std::function<void(const Message&)> news = {});
    void openMusic(const Message& message) override;
    void openNews(const Message& message) override;

private:
    std::function<MusicCardPlayer&()> m_music;
    std::function<void(const Message&)> m_news;
    UnavailableCardOpener m_others;
};

} // namespace vt
