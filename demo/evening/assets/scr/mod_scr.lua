-- name=scr
-- The demo scene: an evening sky with drifting lights, petals falling past a
-- slowly breathing glow, twinkles, a flickering firefly and a moth. Every
-- sixth petal that lands sends a pulse through the glow. Quiet music plays
-- throughout, and a few of the twinkles chime softly as they appear.

local SHAPES = "assets/gfx/shapes"
local FRAME_BOKEH, FRAME_PETAL, FRAME_SPARKLE = 1, 2, 3
local LINEAR, EASE_IN, EASE_OUT, EASE_IN_OUT = 0, 1, 2, 3
local ADDITIVE = 2
-- The wide design area runs from x = -171 to 1195.
local LEFT, RIGHT, TOP, BOTTOM = -171, 1195, 0, 768

private.petals = {}      -- names of the petal sprites
private.waiting = {}     -- petals that landed and wait to fall again
private.landed = 0
private.pulseEvery = 6
private.chimeWait = {}   -- sparkle name -> its wait before each twinkle
local MUSIC, CHIME = "assets/sounds/ambient", "assets/sounds/chime"
local CHIMING_SPARKLES = 2

local function Rnd(a, b)
    return a + (b - a) * math.random()
end

local function Setting(key, default)
    local value = qv.config.GetData("Demo." .. key)
    if type(value) == "number" then return value end
    return default
end

local function MakeSprite(name, parent, frame, params)
    qv.obj.Create(name, "spr")
    params.res = SHAPES
    params.frame = frame
    qv.obj.Set(name, params)
    qv.obj.Attach(name, parent)
end

-- Soft out-of-focus lights wandering in slow loops.
local function StartLights(count)
    local tints = { {1, 0.8, 0.55}, {0.55, 0.85, 1}, {0.75, 1, 0.85}, {1, 0.65, 0.8} }
    for i = 1, count do
        local name = "scr_light_" .. i
        local tint = tints[(i - 1) % #tints + 1]
        local size = Rnd(0.5, 1.6)
        local x, y = Rnd(LEFT, RIGHT), Rnd(TOP + 40, BOTTOM - 40)
        MakeSprite(name, "scr_lights", FRAME_BOKEH, {
            pos_x = x, pos_y = y, scale_x = size, scale_y = size, blendmode = ADDITIVE,
            alp = 0.2, color_r = tint[1], color_g = tint[2], color_b = tint[3] })
        local t = Rnd(18, 30)
        local dx, dy = Rnd(-120, 120), Rnd(-60, 60)
        qv.obj.Animate(name, "pos_xy", 1, 0, "", {
            0, LINEAR, x, y,
            t / 2, EASE_IN_OUT, x + dx, y + dy,
            t, EASE_IN_OUT, x, y })
        local p = Rnd(5, 9)
        local low, high = Rnd(0.06, 0.14), Rnd(0.22, 0.4)
        qv.obj.Animate(name, "alp", 1, 0, "", {
            0, LINEAR, low,
            p / 2, EASE_IN_OUT, high,
            p, EASE_IN_OUT, low })
    end
end

-- A petal falls from above the sky to below it, swaying and turning, then
-- reports that it has landed.
local function LaunchPetal(name, delay)
    local x = Rnd(LEFT + 40, RIGHT - 40)
    local t = Rnd(10, 16)
    local sway = Rnd(40, 90)
    local y0, y1 = TOP - 60, BOTTOM + 60
    qv.obj.Set(name, { pos_x = x, pos_y = y0, alp = 0 })
    qv.obj.Animate(name, "pos_xy", 0, 0, public.OnPetalLanded, {
        0, LINEAR, x, y0,
        delay, LINEAR, x, y0,
        delay + t / 3, EASE_IN_OUT, x + sway, y0 + (y1 - y0) / 3,
        delay + 2 * t / 3, EASE_IN_OUT, x - sway, y0 + 2 * (y1 - y0) / 3,
        delay + t, EASE_IN_OUT, x, y1 })
    -- Whole turns, so the loop wraps without a jump.
    local a0 = Rnd(0, 6.2832)
    local turn = (math.random() < 0.5) and -6.2832 or 6.2832
    qv.obj.Animate(name, "ang", 1, 0, "", { 0, LINEAR, a0, Rnd(6, 10), LINEAR, a0 + turn })
    qv.obj.Animate(name, "alp", 0, 0, "", { 0, LINEAR, 0, delay, LINEAR, 0, delay + 1.5, EASE_OUT, Rnd(0.6, 0.9) })
end

local function StartPetals(count)
    for i = 1, count do
        local name = "scr_petal_" .. i
        local size = Rnd(0.45, 0.9)
        MakeSprite(name, "scr_petals", FRAME_PETAL, {
            scale_x = size, scale_y = size, alp = 0,
            color_r = 1, color_g = Rnd(0.85, 1), color_b = Rnd(0.9, 1) })
        private.petals[#private.petals + 1] = name
        LaunchPetal(name, Rnd(0, 12))
    end
end

local function StartSparkles(count)
    for i = 1, count do
        local name = "scr_sparkle_" .. i
        local size = Rnd(0.3, 0.8)
        MakeSprite(name, "scr_sparkles", FRAME_SPARKLE, {
            pos_x = Rnd(LEFT + 20, RIGHT - 20), pos_y = Rnd(TOP + 20, BOTTOM * 0.6),
            scale_x = size, scale_y = size, blendmode = ADDITIVE, alp = 0 })
        local p = Rnd(2.5, 6)
        local wait = Rnd(0, p)
        local cycleEnd = ""
        if i <= CHIMING_SPARKLES then
            -- A timer waits out the dark part of each cycle, then chimes.
            local timer = name .. "_chime"
            qv.obj.Create(timer, "timer")
            qv.obj.Set(timer, { time = wait, playing = true, endtrig = public.OnTwinkle })
            qv.obj.Attach(timer, "scr_root")
            private.chimeWait[name] = wait
            cycleEnd = public.OnTwinkleCycle
        end
        qv.obj.Animate(name, "alp", 1, 0, cycleEnd, {
            0, LINEAR, 0,
            wait, LINEAR, 0,
            wait + 0.6, EASE_OUT, Rnd(0.6, 1),
            wait + 1.6, EASE_IN, 0,
            p + 1.6, LINEAR, 0 })
        qv.obj.Animate(name, "ang", 1, 1, "", { 0, LINEAR, 0, p + 1.6, LINEAR, 1.2 })
    end
end

-- The glow breathes: a relative scale and brightness on top of its own.
local function StartHeart()
    qv.obj.Animate("scr_glow", "scale_xy", 1, 1, "", {
        0, LINEAR, 1, 1,
        3.5, EASE_IN_OUT, 1.1, 1.1,
        7, EASE_IN_OUT, 1, 1 })
    qv.obj.Animate("scr_glow", "alp", 1, 1, "", {
        0, LINEAR, 0.85,
        3.5, EASE_IN_OUT, 1,
        7, EASE_IN_OUT, 0.85 })
end

-- A firefly flickers (a frame animation with cross-fades) on its way across
-- the sky, and starts over from the left when it has crossed.
local function StartFirefly()
    qv.obj.Create("scr_firefly", "anim")
    qv.obj.Set("scr_firefly", { res = "assets/gfx/firefly_anim", blendmode = ADDITIVE, scale_x = 0.8, scale_y = 0.8 })
    qv.obj.Attach("scr_firefly", "scr_sparkles")
    qv.obj.anim.Play("scr_firefly", "flicker")
    qv.obj.Animate("scr_firefly", "pos_xy", 1, 0, "", {
        0, LINEAR, LEFT + 30, 250,
        7, EASE_IN_OUT, 180, 150,
        14, EASE_IN_OUT, 650, 230,
        21, EASE_IN_OUT, RIGHT + 40, 120,
        23, LINEAR, RIGHT + 40, 120 })
end

-- A moth (a flash-style animation) flutters in slow circles near the glow.
local function StartMoth()
    qv.obj.Create("scr_moth", "anim")
    qv.obj.Set("scr_moth", { res = "assets/gfx/moth", pos_x = 300, pos_y = 520 })
    qv.obj.Attach("scr_moth", "scr_petals")
    qv.obj.anim.Play("scr_moth", "flutter")
    qv.obj.Animate("scr_moth", "pos_xy", 1, 0, "", {
        0, LINEAR, 300, 520,
        4, EASE_IN_OUT, 380, 440,
        8, EASE_IN_OUT, 300, 380,
        12, EASE_IN_OUT, 220, 450,
        16, EASE_IN_OUT, 300, 520 })
end

-- The greeting fades in and out now and then; the clock and the ticker
-- appear after a few seconds (so the first seconds look the same every run).
local function StartTexts()
    qv.obj.Animate("scr_greeting", "alp", 1, 0, "", {
        0, LINEAR, 0,
        6, LINEAR, 0,
        8, EASE_OUT, 1,
        14, LINEAR, 1,
        17, EASE_IN, 0,
        30, LINEAR, 0 })
    qv.obj.Animate("scr_greeting", "scale_xy", 1, 1, "", {
        0, LINEAR, 0.96, 0.96,
        15, EASE_OUT, 1.04, 1.04,
        30, LINEAR, 0.96, 0.96 })
    for _, name in ipairs({ "scr_clock", "scr_ticker" }) do
        qv.obj.Animate(name, "alp", 0, 0, "", { 0, LINEAR, 0, 3, LINEAR, 0, 4.5, EASE_OUT, 0.85 })
    end
end

-- The time as hours and minutes; a new texture only when the text changes,
-- and the old one is let go.
function public.OnClockTimer()
    local now = (os and os.date) and os.date("%H:%M") or ""
    if now ~= private.clock then
        private.clock = now
        qv.obj.Set("scr_clock", { text = now })
        qv.reshub.ClearUsedRes()
    end
    qv.obj.Set("scr_clock_tick", { time = 1, playing = true })
end

-- Message handlers: scripts talk over the bus, not by calling each other.
function private.OnLanded(message, params)
    private.landed = private.landed + 1
    private.waiting[#private.waiting + 1] = params.name
    if private.landed % private.pulseEvery == 0 then
        qv.msg.Send("Demo_Pulse", { count = private.landed })
    end
end

function private.OnPulse(message, params)
    qv.obj.Animate("scr_ring", "scale_xy", 0, 0, "", { 0, LINEAR, 0.6, 0.6, 3, EASE_OUT, 3.2, 3.2 })
    qv.obj.Animate("scr_ring", "alp", 0, 0, "", { 0, LINEAR, 0.55, 3, EASE_IN, 0 })
end

-- Animation callbacks receive a table whose "sender" is the object's name.
function public.OnPetalLanded(args)
    qv.msg.Send("Demo_PetalLanded", { name = args.sender })
end

-- A chiming sparkle starts a new cycle: its timer waits for the twinkle again.
function public.OnTwinkleCycle(args)
    local name = args.sender
    qv.obj.Set(name .. "_chime", { time = private.chimeWait[name], playing = true })
end

function public.OnTwinkle(timer)
    qv.snd.Play(CHIME, "chime", false, false)
end

-- Landed petals fall again from the timer, outside their own animation step.
function public.OnRelaunchTimer()
    local waiting = private.waiting
    private.waiting = {}
    for _, name in ipairs(waiting) do
        LaunchPetal(name, Rnd(0, 2))
    end
    qv.obj.Set("scr_relaunch", { time = 0.5, playing = true })
end

function public.Start()
    private.pulseEvery = Setting("pulseEvery", 6)
    qv.msg.Subscribe("Demo_PetalLanded", private.OnLanded)
    qv.msg.Subscribe("Demo_Pulse", private.OnPulse)
    StartLights(Setting("lights", 14))
    StartHeart()
    StartPetals(Setting("petals", 18))
    StartSparkles(Setting("sparkles", 12))
    StartFirefly()
    StartMoth()
    qv.snd.Play(MUSIC, "music", true, false, 4)
    StartTexts()
    public.OnClockTimer()
    qv.dbg.Trace("[scr] evening sky started")
end
