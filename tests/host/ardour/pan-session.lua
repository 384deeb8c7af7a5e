-- Ardour, headless: a guitar track with the plug-in, its pan at normalised 0.3 (left of centre), the delay and
-- the reverb off so that only the pan parts the sides, and a second track that records the guitar track's
-- outputs. "create" makes and saves the session; "reload" loads the saved one and, with "save", saves it again
-- as it stands. Either way a take of the Dummy backend's pink noise through the guitar track is then recorded
-- and its files printed; the take is not saved, so every saved session holds the plug-in alone as it was.
-- Arguments: the session folder, the session name, create or reload, stereo or mono (the guitar track's
-- inputs), and "save" to save a reloaded session.
local folder, name, mode, kind, saveAgain = arg[1], arg[2], arg[3], arg[4], arg[5] == "save"
io.stdout:setvbuf ("no")
dofile (debug.getinfo (1, "S").source:sub (2):match ("(.*/)") .. "session-common.lua")
start_dummy_backend ("Pink Noise")

local guitar, recorder
if mode == "create" then
	if not create_session (folder, name, 48000) then fail ("no session") end
	-- Every connection is made here, none by Ardour's own thread meanwhile.
	ARDOUR.config ():set_input_auto_connect (ARDOUR.AutoConnectOption.ManualConnect)
	local inputs = kind == "stereo" and 2 or 1
	guitar = Session:new_audio_track (inputs, 2, nil, 1, "Guitar", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
	recorder = Session:new_audio_track (2, 2, nil, 1, "Recorder", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
	guitar:input ():disconnect_all (nil)
	for c = 0, inputs - 1 do
		guitar:input ():audio (c):connect ("system:capture_" .. (c + 1))
	end
	recorder:input ():disconnect_all (nil)
	for c = 0, 1 do
		recorder:input ():audio (c):connect (guitar:output ():audio (c):name ())
	end
	guitar:monitoring_control ():set_value (ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)

	local plugin = ARDOUR.LuaAPI.new_plugin (Session, "Tonedial - RZT 450 Gnarler", ARDOUR.PluginType.VST3, "")
	if plugin:isnil () then fail ("the plug-in was not found") end
	if not guitar:add_processor_by_index (plugin, 0, nil, true) then fail ("the plug-in was not added") end
	local insert = plugin:to_insert ()
	for label, value in pairs ({ ["Delay On"] = 0, ["Reverb On"] = 0, ["Pan"] = 0.3 }) do
		ARDOUR.LuaAPI.set_plugin_insert_param (insert, parameter_index (insert, label), value)
	end
	-- The plug-in takes the values in its next blocks, before its state is saved.
	ARDOUR.LuaAPI.wait_for_process_callback (8, 10)
	Session:save_state ("", false, false, false, false, false)
else
	if not load_session (folder, name) then fail ("the session did not load") end
	guitar = Session:route_by_name ("Guitar"):to_track ()
	recorder = Session:route_by_name ("Recorder"):to_track ()
	if guitar:isnil () or recorder:isnil () then fail ("the tracks are missing") end
	ARDOUR.LuaAPI.wait_for_process_callback (8, 10)
	if saveAgain then Session:save_state ("", false, false, false, false, false) end
end

local insert = guitar:nth_plugin (0):to_insert ()
if insert:isnil () then fail ("the guitar track has no plug-in") end
print ("PLUGIN_IO in=" .. insert:input_streams ():n_audio () .. " out=" .. insert:output_streams ():n_audio ())
print ("PAN " .. ARDOUR.LuaAPI.get_plugin_insert_param (insert, parameter_index (insert, "Pan"), false))
record_take (recorder, 2)
close_session ()
