-- name=scr
-- The harbour scene: a moonlit harbour at night. Clouds drift over the moon
-- (a video with an alpha file, whose subtitles appear as captions), the sea
-- rides a slow swell (a grid), lanterns rise from the water (particles with
-- emit links) and glints shimmer under the moon. The boat is a module of its
-- own: it rocks at anchor, drifts across and rings its bell now and then,
-- which it tells this module by message; a ripple spreads on the water where
-- it rings.

local ATLAS = "assets/gfx/harbour"
local FRAME_RING, FRAME_STAR = 7, 10
local LINEAR, EASE_IN, EASE_OUT, EASE_IN_OUT = 0, 1, 2, 3
local ADDITIVE = 2
local LEFT, RIGHT = -171, 1195
local SEA, MUSIC, BELL = "assets/sounds/sea", "assets/sounds/pad", "assets/sounds/bell"
local RIPPLES = 3

private.ripple = 0

local function Rnd(a, b)
    return a + (b - a) * math.random()
end

local function Setting(key, default)
    local value = qv.config.GetData("Demo." .. key)
    if type(value) == "number" then return value end
    return default
end

-- Stars twinkle slowly, each on its own cycle.
local function StartStars(count)
    for i = 1, count do
        local name = "har_star_" .. i
        qv.obj.Create(name, "spr")
        local size = Rnd(0.25, 0.5)
        qv.obj.Set(name, { res = ATLAS, frame = FRAME_STAR, blendmode = ADDITIVE, alp = 0,
            pos_x = Rnd(LEFT + 30, RIGHT - 30), pos_y = Rnd(20, 300), scale_x = size, scale_y = size })
        qv.obj.Attach(name, "har_stars")
        local p = Rnd(4, 9)
        local wait = Rnd(0, p)
        qv.obj.Animate(name, "alp", 1, 0, "", {
            0, LINEAR, 0,
            wait, LINEAR, 0,
            wait + 1.2, EASE_OUT, Rnd(0.5, 0.9),
            wait + 3, EASE_IN, 0,
            p + 3, LINEAR, 0 })
    end
end

-- Ripple rings wait in a pool and spread when the bell rings.
local function MakeRipples()
    for i = 1, RIPPLES do
        local name = "har_ripple_" .. i
        qv.obj.Create(name, "spr")
        qv.obj.Set(name, { res = ATLAS, frame = FRAME_RING, blendmode = ADDITIVE, alp = 0,
            color_r = 0.8, color_g = 0.9, color_b = 1 })
        qv.obj.Attach(name, "har_ripples")
    end
end

-- The lighthouse's beam turns: seen from the side it sweeps out, narrows,
-- and sweeps back the other way, dimmer when it points away.
local function StartBeam()
    qv.obj.Animate("har_beam", "scale_x", 1, 0, "", {
        0, LINEAR, 1,
        4, EASE_IN_OUT, 0.05,
        8, EASE_IN_OUT, -1,
        12, EASE_IN_OUT, 0.05,
        16, EASE_IN_OUT, 1 })
    qv.obj.Animate("har_beam", "alp", 1, 0, "", {
        0, LINEAR, 0.3,
        4, EASE_IN_OUT, 0.06,
        8, EASE_IN_OUT, 0.18,
        12, EASE_IN_OUT, 0.06,
        16, EASE_IN_OUT, 0.3 })
end

-- The moon's halo breathes; the greeting shows now and then; the clock and
-- the ticker appear after a few seconds.
local function StartSky()
    qv.obj.Animate("har_halo", "alp", 1, 0, "", { 0, LINEAR, 0.2, 6, EASE_IN_OUT, 0.28, 12, EASE_IN_OUT, 0.2 })
    qv.obj.Animate("har_greeting", "alp", 1, 0, "", {
        0, LINEAR, 0,
        4, LINEAR, 0,
        7, EASE_OUT, 0.9,
        13, LINEAR, 0.9,
        17, EASE_IN, 0,
        90, LINEAR, 0 })
    for _, name in ipairs({ "har_clock", "har_ticker" }) do
        qv.obj.Animate(name, "alp", 0, 0, "", { 0, LINEAR, 0, 3, LINEAR, 0, 4.5, EASE_OUT, 0.85 })
    end
end

function public.OnClockTimer()
    local now = (os and os.date) and os.date("%H:%M") or ""
    if now ~= private.clock then
        private.clock = now
        qv.obj.Set("har_clock", { text = now })
        qv.reshub.ClearUsedRes()
    end
    qv.obj.Set("har_clock_tick", { time = 1, playing = true })
end

-- The video announces its subtitles; they show as a caption that fades in
-- and out.
function private.OnSubtitle(message, params)
    if params.show == 1 then
        qv.obj.Set("har_caption", { text = params.text_id })
        qv.obj.Animate("har_caption", "alp", 0, 0, "", { 0, LINEAR, 0, 1.5, EASE_OUT, 0.9 })
    else
        qv.obj.Animate("har_caption", "alp", 0, 0, "", { 0, LINEAR, 0.9, 1.5, EASE_IN, 0 })
    end
end

-- The boat module rang its bell: a ripple spreads where the boat is.
function private.OnBell(message, params)
    qv.snd.Play(BELL, "bell", false, false, 0.2)
    private.ripple = private.ripple % RIPPLES + 1
    local name = "har_ripple_" .. private.ripple
    qv.obj.Set(name, { pos_x = params.x or 512, pos_y = (params.y or 520) + 30 })
    qv.obj.Animate(name, "scale_xy", 0, 0, "", { 0, LINEAR, 0.3, 0.1, 6, EASE_OUT, 2.6, 0.75 })
    qv.obj.Animate(name, "alp", 0, 0, "", { 0, LINEAR, 0.6, 6, EASE_IN, 0 })
end

function public.Start()
    qv.msg.Subscribe("Command_ShowSubtitles", private.OnSubtitle)
    qv.msg.Subscribe("Harbour_Bell", private.OnBell)
    StartStars(Setting("stars", 14))
    MakeRipples()
    StartBeam()
    StartSky()
    qv.obj.vid.Play("har_clouds")
    qv.obj.grid.Play("har_sea")
    -- The boat: a module instance of its own, talking back by message.
    private.boat = qv.mod.LoadInstance("assets/scr/mod_boat", true, "")
    if private.boat then private.boat.Start("har_boats", Setting("bellEvery", 37)) end
    qv.snd.Play(SEA, "sea", true, false, 5)
    qv.snd.Play(MUSIC, "music", true, false, 8)
    public.OnClockTimer()
    qv.dbg.Trace("[scr] harbour lights started")
end
