-- The frame loop every LÖVE benchmark scene runs, paced like Quovix's own
-- loop so both engines do the same thing between frames: frames are due on
-- a fixed cadence of the frame interval, the wait sleeps until a frame is
-- due, and a frame that runs late is followed at once by the next.
-- Vsync is off (conf.lua), so only the frame rate caps either engine.
--
-- Game arguments: --frames N (quit after N frames, default 600),
-- --fps F (default 60), --size WxH (default: conf.lua's 1280x720),
-- --screenshot FILE (a PNG of the last frame, to compare the two engines'
-- pictures); a scene may read more from the table it gets in load().
--
-- Scenes are written for Quovix's 1024 x 768 design area and laid out like
-- the saver lays it out for a display (wide screen from 1366 pixels across),
-- so both engines draw the same picture at the same window size.

local frameloop = {}

local function Option(args, key, default)
    for i = 1, #args - 1 do
        if args[i] == key then return args[i + 1] end
    end
    return default
end

local function Layout(w, h)
    local aspect = w / h
    local wide = aspect > 1.3333334 and w >= 1366
    local design = wide and 1366 or 1024
    local g = (wide and aspect >= 1.7786459) and w * design / (aspect * 768) or w
    local sx, sy = g / design, h / 768
    return (w - sx * 1024) * 0.5, (h - sy * 768) * 0.5, sx, sy
end

-- The screenshot goes to any path, not only LÖVE's save folder.
local function SaveScreenshot(path)
    return function(pixels)
        local file = assert(io.open(path, "wb"))
        file:write(pixels:encode("png"):getString())
        file:close()
    end
end

-- scene: { load = function(args), update = function(dt), draw = function() }
-- (load and update may be missing). Returns the function love.run returns.
function frameloop.Run(scene)
    local args = love.arg.parseGameArguments(arg)
    local frames = tonumber(Option(args, "--frames", "600"))
    local interval = 1 / tonumber(Option(args, "--fps", "60"))
    local size = Option(args, "--size", nil)
    local screenshot = Option(args, "--screenshot", nil)
    if size then
        local w, h = size:match("^(%d+)x(%d+)$")
        love.window.setMode(tonumber(w), tonumber(h), { vsync = 0 })
    end
    local x, y, sx, sy = Layout(love.graphics.getDimensions())
    local name, version, vendor, device = love.graphics.getRendererInfo()
    io.write(string.format("[bench] renderer: %s %s, %s %s\n", name, version, vendor, device))
    if scene.load then scene.load(args) end
    local frame = 0
    local last = love.timer.getTime()
    local due = last + interval
    return function()
        -- LÖVE's sleep counts whole milliseconds and may end early: sleep
        -- until the frame is due, however many sleeps that takes (one sleep
        -- let a 240 cap run 279 frames a second).
        local now = love.timer.getTime()
        while now < due do
            love.timer.sleep(due - now)
            now = love.timer.getTime()
        end
        -- As in Quovix: a frame a little late keeps the cadence, one more
        -- than an interval late starts a new cadence instead of a burst.
        due = (now - due < interval) and due + interval or now + interval
        love.event.pump()
        for name in love.event.poll() do
            if name == "quit" then return 0 end
        end
        local dt = now - last
        last = now
        if scene.update then scene.update(dt) end
        love.graphics.origin()
        love.graphics.clear(0, 0, 0)
        love.graphics.translate(x, y)
        love.graphics.scale(sx, sy)
        scene.draw()
        frame = frame + 1
        if screenshot and frame >= frames then love.graphics.captureScreenshot(SaveScreenshot(screenshot)) end
        love.graphics.present()
        if frame == 1 then
            io.write("[bench] first frame\n")
            io.flush()
        end
        if frame >= frames then return 0 end
    end
end

return frameloop
