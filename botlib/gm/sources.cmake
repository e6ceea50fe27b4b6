# The script language (gm/): paths relative to botlib/.
set(BOTLIB_GM_SOURCES
)
