-- Headless render with Ardour's Lua interpreter (ardour7-lua) on the Dummy
-- backend: a new session with one MIDI track that carries the instrument
-- under test, a short phrase of notes played by the "QV Test Notes" script
-- processor in front of the instrument, and an export of the session's
-- master output to a WAV file.
--
-- Settings come from the environment:
--   QV_ARDOUR_SESSION   folder for the new session (must not exist)
--   QV_ARDOUR_EXPORT    folder that receives the export
--   QV_ARDOUR_PLUGIN    the instrument's name as Ardour lists it
--   QV_ARDOUR_TYPE      "VST3" or "LV2"
--   QV_ARDOUR_SECONDS   length of the render (default 3)
--   QV_ARDOUR_MODE      "render" (default); "create": as "render", with the
--                       instrument's parameters of QV_ARDOUR_SET
--                       ("index=value;..." in the values Ardour shows) set
--                       before the export, and the session saved; "reopen":
--                       the saved session opened and exported again
-- The last line printed is "RESULT ok <file>" or "RESULT error <reason>".

local session = nil

local function finish (ok, text)
	print ("RESULT " .. (ok and "ok " or "error ") .. text)
	if session then close_session () end
	quit ()
end

local session_dir = os.getenv ("QV_ARDOUR_SESSION")
local export_dir = os.getenv ("QV_ARDOUR_EXPORT")
local plugin_name = os.getenv ("QV_ARDOUR_PLUGIN")
local plugin_type = os.getenv ("QV_ARDOUR_TYPE") or "VST3"
local seconds = tonumber (os.getenv ("QV_ARDOUR_SECONDS") or "3")
if not session_dir or not export_dir or not plugin_name then
	finish (false, "missing settings")
end

local mode = os.getenv ("QV_ARDOUR_MODE") or "render"
local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
if not backend or false then finish (false, "no Dummy backend") end

local rate = 48000
if mode == "reopen" then
	session = load_session (session_dir, "render")
	if not session then finish (false, "session not opened") end
	ARDOUR.LuaAPI.usleep (500000)
	local export = session:simple_export ()
	export:set_folder (export_dir)
	export:set_name ("render")
	export:set_range (0, seconds * rate)
	if not export:set_preset ("0b7e4f52-3c61-4d1e-9a0f-51c2d6e8a7b3") then finish (false, "no float WAV preset") end
	if not export:run_export () then finish (false, "export failed") end
	finish (true, export_dir)
	return
end
session = create_session (session_dir, "render", rate)
if not session then finish (false, "session not created") end
-- A new session finishes setting itself up (the auditioner, port
-- connections) on its own threads: let it settle before adding a track.
ARDOUR.LuaAPI.usleep (500000)

-- The instrument must be among the plug-ins Ardour found.
local types = { VST3 = ARDOUR.PluginType.VST3, LV2 = ARDOUR.PluginType.LV2 }
local found = false
for p in ARDOUR.LuaAPI.list_plugins ():iter () do
	print ("PLUGIN " .. p.name .. " [" .. tostring (p.type) .. "]")
	if p.name == plugin_name and p.type == types[plugin_type] then found = true end
end
if not found then finish (false, "plugin not found: " .. plugin_name) end

local info = ARDOUR.LuaAPI.new_plugin_info (plugin_name, types[plugin_type])
if info:isnil () then finish (false, "no plugin info") end

-- The track is made bare and the instrument inserted afterwards: making the
-- track with its instrument now and then registers the track's output ports
-- twice on a busy machine ("Port already exists") and Ardour aborts.
local tracks = session:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1),
	ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2), true, ARDOUR.PluginInfo (), nil, nil, 1, "Synth",
	ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local track = nil
for t in tracks:iter () do track = t end
if not track then finish (false, "track not created") end

local instrument = ARDOUR.LuaAPI.new_plugin (session, plugin_name, types[plugin_type], "")
if instrument:isnil () then finish (false, "instrument not made") end
if not track:add_processor_by_index (instrument, 0, nil, true) then finish (false, "instrument not inserted") end

for index, value in string.gmatch (os.getenv ("QV_ARDOUR_SET") or "", "(%d+)=([-%d.e]+)") do
	if not ARDOUR.LuaAPI.set_processor_param (instrument, tonumber (index), tonumber (value)) then
		finish (false, "parameter " .. index .. " not set")
	end
end

local notes = ARDOUR.LuaAPI.new_luaproc (session, "QV Test Notes")
if notes:isnil () then finish (false, "note script not found") end
track:add_processor_by_index (notes, 0, nil, true)

local length = seconds * rate
session:request_locate (0, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep (100000)

local export = session:simple_export ()
export:set_folder (export_dir)
export:set_name ("render")
export:set_range (0, length)
if not export:set_preset ("0b7e4f52-3c61-4d1e-9a0f-51c2d6e8a7b3") then finish (false, "no float WAV preset") end
if not export:run_export () then finish (false, "export failed") end

session:save_state ("", false, false, false, false, false)
finish (true, export_dir)
