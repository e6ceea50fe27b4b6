// Names of the numbers the menu files use, and the look they share. The menus are drawn on
// a canvas 853.333 wide and 480 high.

// item types
#define ITEM_TYPE_TEXT         0
#define ITEM_TYPE_BUTTON       1
#define ITEM_TYPE_EDITFIELD    4
#define ITEM_TYPE_LISTBOX      6
#define ITEM_TYPE_NUMERICFIELD 9
#define ITEM_TYPE_SLIDER       10
#define ITEM_TYPE_YESNO        11
#define ITEM_TYPE_MULTI        12
#define ITEM_TYPE_BIND         13

// lists the menu module feeds
#define FEEDER_MAPS          1
#define FEEDER_NET_MAPS      4
#define FEEDER_SERVERS       2
#define FEEDER_SERVERSTATUS  13
#define FEEDER_CAMPAIGNS     26
#define FEEDER_PROFILES      28

// what the menu module draws
#define UI_NETFILTER             222
#define UI_SERVERREFRESHDATE     247
#define UI_SERVERMOTD            248
#define UI_KEYBINDSTATUS         250
#define UI_CAMPAIGNDESCRIPTION   262
#define UI_GAMETYPEDESCRIPTION   280

// the screen: a dark backdrop over the canvas, a band across it for the title
#define SCREEN_RECT     rect 0 0 853.333 480
#define SCREEN_BACK     style 1 backcolor 0.08 0.10 0.12 1
#define BAND_RECT       rect 0 60 853.333 70
#define BAND_BACK       style 1 backcolor 0.20 0.24 0.18 1
#define TITLE_TEXT_LOOK textfont 2 textscale 0.4 textaligny 32 textstyle 6 forecolor 0.95 0.85 0.55 1

// text looks: large buttons, labels and values, small print
#define BUTTON_LOOK textfont 1 textscale 0.3 textalignx 10 textaligny 22 forecolor 1 1 1 1
#define LABEL_LOOK  textfont 1 textscale 0.25 textaligny 17 forecolor 0.9 0.9 0.85 1
#define VALUE_LOOK  textfont 1 textscale 0.25 textaligny 17 forecolor 0.95 0.85 0.55 1
#define SMALL_LOOK  textfont 0 textscale 0.22 textaligny 14 forecolor 0.75 0.78 0.72 1

// the focus highlight: the item with the focus (by mouse or by Tab and the arrow keys) gets
// an amber wash, which it loses with the focus
#define FOCUS_WASH style 1 backcolor 0 0 0 0 onFocus { setcolor backcolor 0.86 0.64 0.24 0.45 } leaveFocus { setcolor backcolor 0 0 0 0 }

// a list box's look: dark field, thin frame, the selected row in amber
#define LIST_LOOK style 1 backcolor 0 0 0 0.45 border 1 bordersize 1 bordercolor 0.35 0.37 0.33 1 outlinecolor 0.86 0.64 0.24 0.35 forecolor 1 1 1 1 textfont 0 textscale 0.22 textaligny -6
