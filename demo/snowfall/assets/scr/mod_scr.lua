-- name=scr
-- The snowfall scene: snow falls on a cabin in the hills at night (legacy
-- particle systems, owned by the snow module), smoke rises from the chimney
-- (an emitter system read from XML), a candle flickers in the window (a
-- frame animation with cross-fades) and lanterns hang from a branch (a
-- complex animation read from XML, its sign's text set through a tag). When
-- the snow module reports a gust, the lanterns swing and the wind swells.

local LINEAR, EASE_IN, EASE_OUT, EASE_IN_OUT = 0, 1, 2, 3
local WIND, MUSIC, GUST = "assets/sounds/wind", "assets/sounds/musicbox", "assets/sounds/gust"

local function Setting(key, default)
    local value = qv.config.GetData("Demo." .. key)
    if type(value) == "number" then return value end
    return default
end

-- The gust is over: the lanterns settle into their calm sway.
function public.OnGustEnd(args)
    qv.obj.anim.Play("sn_lanterns", "calm")
end

function private.OnGust(message, params)
    qv.obj.anim.Play("sn_lanterns", "gust", public.OnGustEnd)
    qv.snd.Play(GUST, "gust", false, false, 1.5)
    -- The smoke leans with the wind for a while.
    qv.obj.Animate("sn_smoke", "pos_x", 0, 1, "", {
        0, LINEAR, 0,
        2, EASE_OUT, 14 * (params.strength or 1),
        8, EASE_IN_OUT, 0 })
end

function public.OnClockTimer()
    local now = (os and os.date) and os.date("%H:%M") or ""
    if now ~= private.clock then
        private.clock = now
        qv.obj.Set("sn_clock", { text = now })
        qv.reshub.ClearUsedRes()
    end
    qv.obj.Set("sn_clock_tick", { time = 1, playing = true })
end

local function StartTexts()
    qv.obj.Animate("sn_greeting", "alp", 1, 0, "", {
        0, LINEAR, 0,
        5, LINEAR, 0,
        8, EASE_OUT, 0.95,
        14, LINEAR, 0.95,
        18, EASE_IN, 0,
        75, LINEAR, 0 })
    qv.obj.Animate("sn_greeting", "pos_y", 1, 1, "", { 0, LINEAR, 6, 37.5, EASE_IN_OUT, -6, 75, EASE_IN_OUT, 6 })
    for _, name in ipairs({ "sn_clock", "sn_ticker" }) do
        qv.obj.Animate(name, "alp", 0, 0, "", { 0, LINEAR, 0, 3, LINEAR, 0, 4.5, EASE_OUT, 0.85 })
    end
end

function public.Start()
    qv.msg.Subscribe("Snow_Gust", private.OnGust)
    private.snow = qv.mod.LoadInstance("assets/scr/mod_snow", true, "")
    if private.snow then
        private.snow.Start("sn_far", "sn_near", Setting("gustMin", 40), Setting("gustMax", 70))
    end
    qv.obj.Set("sn_lanterns", { sign = qv.strings.Get("sign") })
    qv.obj.anim.Play("sn_lanterns", "calm")
    qv.obj.anim.Play("sn_window", "flicker")
    qv.obj.Animate("sn_window_glow", "alp", 1, 0, "", {
        0, LINEAR, 0.3, 0.7, EASE_IN_OUT, 0.22, 1.5, EASE_IN_OUT, 0.32, 2.2, EASE_IN_OUT, 0.25, 3, EASE_IN_OUT, 0.3 })
    StartTexts()
    qv.snd.Play(WIND, "wind", true, false, 6)
    qv.snd.Play(MUSIC, "music", true, false, 10)
    public.OnClockTimer()
    qv.dbg.Trace("[scr] snowfall started")
end
