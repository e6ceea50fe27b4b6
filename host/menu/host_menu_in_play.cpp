// The menu module in play beside the stand-in client.
#include "host_menu_in_play.h"

#include "host_keys.h"
#include "host_menu.h"

namespace
{

// Puts the menu module's host behind the interface through which a client drives its in-game
// menus. Start joins the host to the client's cvars, key catcher and renderer, loads the module
// and initialises it; from then on keys, mouse moves and frames become module calls. Until start
// succeeds, and again after stop, those calls do nothing. Command texts travel the other way,
// picked up through takeCommands.
class MenuInPlay : public HostInGameMenus
{
  public:
    explicit MenuInPlay(const std::string& module) : module_(module) {}

    bool start(const HostClientScreen& screen) override
    {
        print_ = screen.print;
        // The host keeps this object's address as its context, so the object must stay in place
        // while the host can still print.
        host_.setOutput(
            [](void* ctx, const std::string& text)
            {
                auto* self = static_cast<MenuInPlay*>(ctx);
                if (self->print_)
                    self->print_(text);
            },
            this);
        host_.setRoots(screen.baseDir, screen.gameDir, screen.writeDir);
        host_.shareWithClient(*screen.cvars, *screen.catcher, *screen.renderer);
        host_.setVideoSize(screen.width, screen.height);
        host_.setConnState(CA_ACTIVE);
        host_.setClientNum(screen.clientNum);
        host_.setConfigStringSource(screen.configString);
        for (const auto& b : HostDefaultBindings())
            host_.bindKey(b.first, b.second);
        if (!host_.loadModule(module_))
            return false;
        host_.callModule(UI_INIT);
        started_ = host_.lastError().empty();
        return started_;
    }

    void open(int menu) override
    {
        if (started_)
            host_.callModule(UI_SET_ACTIVE_MENU, menu);
    }

    void key(int number, bool down) override
    {
        if (started_)
            host_.keyEvent(number, down);
    }

    void mouse(int dx, int dy) override
    {
        if (started_)
            host_.callModule(UI_MOUSE_EVENT, dx, dy);
    }

    void frame(int realTime) override
    {
        if (!started_)
            return;
        host_.setMilliseconds(realTime);
        host_.callModule(UI_REFRESH, realTime);
    }

    std::vector<std::string> takeCommands() override
    {
        std::vector<std::string> out;
        // seen_ carries over between calls, so each text is handed out once: with five texts held
        // and seen_ at 3, this call returns the last two.
        for (; seen_ < host_.commands().size(); seen_++)
            out.push_back(host_.commands()[seen_].text);
        return out;
    }

    void stop() override
    {
        if (started_)
            host_.callModule(UI_SHUTDOWN);
        started_ = false;
    }

  private:
    std::string module_;
    HostMenu host_;
    std::function<void(const std::string&)> print_;
    bool started_ = false;
    size_t seen_ = 0;
};
} // namespace

std::unique_ptr<HostInGameMenus> HostMenuInPlay(const std::string& module)
{
    return std::make_unique<MenuInPlay>(module);
}
