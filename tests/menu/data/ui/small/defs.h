// shared numbers of the small test menus
#define ITEM_TYPE_BUTTON 1
#define ITEM_TYPE_LISTBOX 6
#define ITEM_TYPE_MULTI 12
#define MENU_X 20
#define MENU_W 300
