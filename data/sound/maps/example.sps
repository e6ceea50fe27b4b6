// speakers of the example map
speakerScript
{
	speakerDef
	{
		noise		"sound/world/generator_loop.wav"
		origin		128 -256 64
		targetname	"generator"
		looped		on
		broadcast	no
		volume		200
		range		900
	}
	speakerDef
	{
		noise		"sound/world/alarm.wav"
		origin		-512 0 96
		targetname	"alarm"
		looped		off
		broadcast	global
	}
	speakerDef
	{
		noise		"sound/world/bird.wav"
		origin		0 640 300
		wait		4000
		random		2000
		broadcast	nopvs
	}
}
