# The menu framework: compiled once into the menu module and once into the client module.
set(MENUFW_SOURCES
    ui_bindings.cpp
    ui_input.cpp
    ui_itemkeys.cpp
    ui_itempaint.cpp
    ui_items.cpp
    ui_mem.cpp
    ui_menus.cpp
    ui_modern.cpp
    ui_modern_draw.cpp
    ui_paint.cpp
    ui_panelbuttons.cpp
    ui_parse.cpp
    ui_script.cpp
    ui_text.cpp
    ui_viewport.cpp
)
list(TRANSFORM MENUFW_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
list(APPEND MENUFW_SOURCES ${CMAKE_CURRENT_LIST_DIR}/../ui_shared_build.cpp)
