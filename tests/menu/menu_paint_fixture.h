// A menu host test with the module's drawing slots filled and the input state cleared,
// for painting and input tests; menus come from text written into the game folder.
#pragma once

#include <string>
#include <vector>

#include "menu_draw_support.h"
#include "menu_test_support.h"

class MenuPaintTest : public MenuHostTest
{
  protected:
    void SetUp() override;
    void TearDown() override;

    // the context with its drawing slots, for a video size
    void useVideo(int width, int height);
    // reads the menus of a text as a menu file
    void loadMenus(const std::string& text);
    menuDef_t* menu(const char* name);
    itemDef_t* item(const char* menuName, const char* itemName);
    void openMenu(const char* name);
    void setTime(int ms);
    void moveTo(int x, int y);
    // a key press and release through the menu module's route (first menu under the
    // cursor, else the visible focused one)
    void press(int key);
    void keyDown(int key);
    void keyUp(int key);
    // a character event
    void type(const std::string& text);
    // one refresh: a new 2D frame, then every menu painted
    void frame();
    std::string cvar(const char* name);
    void setCvar(const char* name, const char* value);
    // the binding calls the framework made, "key=command" ("key=" unbinds)
    std::vector<std::string>& bindingCalls();

    int now = 1000;
};
