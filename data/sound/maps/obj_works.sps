// obj_works: the speakers the map script switches (written by scripts/make-works-map)
speakerScript
{
	speakerDef
	{
		noise		"sound/world/siren.wav"
		origin		0 0 200
		targetname	"siren"
		looped		off
		broadcast	global
		volume		200
		range		1500
	}
}
