speakerScript
{
	speakerDef
	{
		noise "sound/a.wav"
		origin 1e30 -1e30
		targetname ""
		looped maybe
		volume -5
		range 99999999
		wait -1
	}
	speakerDef
	{
