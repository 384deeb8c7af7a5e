-- Ardour, headless: a mono guitar track with the plug-in, fed by the Dummy backend's "Sine Wave" input, and a
-- second track that records the first track's outputs. Prints what was negotiated and the recorded files.
-- Arguments: the session folder, the session name, the seconds to record.
local folder, name, seconds = arg[1], arg[2], tonumber (arg[3] or "3")
io.stdout:setvbuf ("no")
dofile (debug.getinfo (1, "S").source:sub (2):match ("(.*/)") .. "session-common.lua")

start_dummy_backend ("Sine Wave")

local session = create_session (folder, name, 48000)
assert (session, "no session")

-- Every connection is made here: Ardour's automatic connections are made on a thread of their own and could
-- reach the recorder after it was connected to the guitar track only.
ARDOUR.config ():set_input_auto_connect (ARDOUR.AutoConnectOption.ManualConnect)

local guitar = Session:new_audio_track (1, 2, nil, 1, "Guitar", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
local recorder = Session:new_audio_track (2, 2, nil, 1, "Recorder", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()

local plugin = ARDOUR.LuaAPI.new_plugin (Session, "Tonedial - RZT 450 Gnarler", ARDOUR.PluginType.VST3, "")
if plugin:isnil () then fail ("the plug-in was not found") end
if not guitar:add_processor_by_index (plugin, 0, nil, true) then fail ("the plug-in was not added") end

local insert = plugin:to_insert ()
print ("PLUGIN_IO in=" .. insert:input_streams ():n_audio () .. " out=" .. insert:output_streams ():n_audio ())
print ("TRACK_IO in=" .. guitar:n_inputs ():n_audio () .. " out=" .. guitar:n_outputs ():n_audio ())

-- The guitar track takes the first capture port's sine (its frequency is chosen at random by the backend);
-- the recorder listens to the guitar track's outputs only.
local capture = "system:capture_1"
guitar:input ():disconnect_all (nil)
guitar:input ():audio (0):connect (capture)
print ("INPUT " .. capture .. " " .. Session:engine ():get_pretty_name_by_name (capture))
recorder:input ():disconnect_all (nil)
for c = 0, 1 do
	recorder:input ():audio (c):connect (guitar:output ():audio (c):name ())
end

-- What is recorded must come through the plug-in: the recorder's inputs hear nothing else.
for c = 0, 1 do
	local port = recorder:input ():audio (c)
	for d = 0, 1 do
		if port:connected_to (guitar:output ():audio (d):name ()) ~= (c == d) then fail ("the recorder's inputs are not wired to the guitar track's outputs") end
	end
	if port:connected_to (capture) then fail ("the recorder hears the capture port") end
end

-- The guitar track plays what comes in, as a guitarist monitors while playing; the recorder records it.
guitar:monitoring_control ():set_value (ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
record_take (recorder, seconds)

Session:save_state ("", false, false, false, false, false)
close_session ()
