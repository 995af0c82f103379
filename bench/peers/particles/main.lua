-- LÖVE peer of bench/scenes/particles: four fountains of 8-pixel particles
-- drawn with added light, about 10,000 alive. As a LÖVE user writes it: one
-- love.graphics particle system per fountain, with the settings of the
-- Quovix scene's emitters (assets/gfx/fountains.xml): 1,250 born a second,
-- living 2 s, upwards in a cone of 1 radian at 150 units a second under a
-- pull of 100, spinning 3 radians a second, growing from 0.5 to 1.5 times
-- their size and fading out.
--
-- Game argument --half: particles of half the size (0.25 to 0.75), as the
-- Quovix scene particles_half.

package.path = love.filesystem.getSource() .. "/../common/?.lua;" .. package.path
local frameloop = require("frameloop")
local fountains = {}
local ORIGIN_X, ORIGIN_Y = 512, 560
local OFFSETS = { -384, -128, 128, 384 }

local function Load(args)
    local half = false
    for i = 1, #args do
        if args[i] == "--half" then half = true end
    end
    local size = half and 0.5 or 1
    local pixels = love.image.newImageData(8, 8)
    pixels:mapPixel(function() return 1, 1, 1, 1 end)
    local image = love.graphics.newImage(pixels)
    for i = 1, #OFFSETS do
        local p = love.graphics.newParticleSystem(image, 2600)
        p:setEmissionRate(1250)
        p:setEmitterLifetime(-1)
        p:setParticleLifetime(2)
        p:setDirection(-math.pi / 2)
        p:setSpread(1)
        p:setSpeed(150)
        p:setLinearAcceleration(0, 100, 0, 100)
        p:setSpin(3)
        p:setSizes(0.5 * size, 1.5 * size)
        p:setColors(1, 1, 1, 1, 1, 1, 1, 0)
        p:start()
        fountains[i] = p
    end
end

local function Update(dt)
    for i = 1, #fountains do
        fountains[i]:update(dt)
    end
end

local function Draw()
    love.graphics.setBlendMode("add")
    for i = 1, #fountains do
        love.graphics.draw(fountains[i], ORIGIN_X + OFFSETS[i], ORIGIN_Y)
    end
    love.graphics.setBlendMode("alpha")
end

love.run = function()
    return frameloop.Run({ load = Load, update = Update, draw = Draw })
end
