#pragma once

// Every object kind the engine has, registered in one place: "obj", "spr",
// "partsys", "text", "video", "grid", "timer" and "anim" in the type registry,
// and what the kinds plug into below them (the cursor's animations, the video
// decoder). Registering again changes nothing.
void qV_RegisterObjectKinds();
