-- name=scr
-- The first line names the module: its public table becomes the global
-- "scr", and the saver calls scr.Start() once the objects of mod_scr.xml
-- are loaded.

local SHAPES = "assets/gfx/shapes" -- an atlas: shapes.xml and its page
local LINEAR, EASE_IN, EASE_OUT, EASE_IN_OUT = 0, 1, 2, 3
local ADDITIVE = 2

private.seconds = 0

function public.Start()
    -- A sprite showing frame 0 of the atlas, made visible under scr_root.
    qv.obj.Create("scr_glow", "spr")
    qv.obj.Set("scr_glow", { res = SHAPES, frame = 0, pos_x = 200, pos_y = 400,
                             scale_x = 1.5, scale_y = 1.5, blendmode = ADDITIVE })
    qv.obj.Attach("scr_glow", "scr_root")

    -- Keys: time, easing, then the values (two for pos_xy). Looping (1),
    -- absolute (0), no callback ("").
    qv.obj.Animate("scr_glow", "pos_xy", 1, 0, "", {
        0, LINEAR, 200, 400,
        2, EASE_IN_OUT, 824, 400,
        4, EASE_IN_OUT, 200, 400 })
    qv.obj.Animate("scr_glow", "alp", 1, 0, "", {
        0, LINEAR, 0.4,
        1, EASE_OUT, 1,
        2, EASE_IN, 0.4 })

    -- A timer that calls public.OnSecond after one second.
    qv.obj.Create("scr_second", "timer")
    qv.obj.Set("scr_second", { time = 1, playing = true, endtrig = public.OnSecond })
    qv.obj.Attach("scr_second", "scr_root")
end

function public.OnSecond(args)
    private.seconds = private.seconds + 1
    qv.obj.Set("scr_counter", { param0 = tostring(private.seconds) })
    -- A timer fires once: give it a time and start it again to re-arm it.
    qv.obj.Set(args.sender, { time = 1, playing = true })
end
