-- LÖVE peer of bench/scenes/text: 100 counters in DejaVu Sans at 20 px, each
-- showing a new number every frame. As a LÖVE user writes it: the numbers
-- are printed with love.graphics.print, which draws from LÖVE's glyph atlas.

package.path = love.filesystem.getSource() .. "/../common/?.lua;" .. package.path
local frameloop = require("frameloop")

local COUNTERS = 100
local FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
local font
local frame = 0

-- The font file lies outside LÖVE's sandboxed file system: read it here.
local function Load()
    local file = assert(io.open(FONT, "rb"), FONT .. " is missing: install fonts-dejavu-core")
    local bytes = file:read("*a")
    file:close()
    font = love.graphics.newFont(love.filesystem.newFileData(bytes, "DejaVuSans.ttf"), 20)
    love.graphics.setFont(font)
end

local function Update()
    frame = frame + 1
end

-- Each counter centred on the point the Quovix scene places it at.
local function Draw()
    for i = 0, COUNTERS - 1 do
        local s = tostring(frame * COUNTERS + i)
        local x, y = 62 + (i % 10) * 100, 48 + math.floor(i / 10) * 74
        love.graphics.print(s, math.floor(x - font:getWidth(s) / 2), math.floor(y - font:getHeight() / 2))
    end
end

love.run = function()
    return frameloop.Run({ load = Load, update = Update, draw = Draw })
end
