ardour {
	["type"]    = "dsp",
	name        = "QV Test Notes",
	category    = "Utility",
	license     = "MIT",
	author      = "Quirvel tests",
	description = [[Plays a fixed phrase of notes while the transport rolls and passes its MIDI input on.]]
}

function dsp_ioconfig ()
	return { { midi_in = 1, midi_out = 1, audio_in = 0, audio_out = 0 } }
end

-- start and end in seconds, note number
local phrase = { { 0.25, 1.00, 60 }, { 0.75, 1.50, 64 }, { 1.25, 2.00, 67 } }

function dsp_run (_, _, n_samples)
	local out = {}
	for _, b in pairs (midiin) do out[#out + 1] = { time = b["time"], data = b["data"] } end
	if Session:transport_rolling () then
		local pos = Session:transport_sample ()
		local rate = Session:nominal_sample_rate ()
		for _, n in ipairs (phrase) do
			local on = math.floor (n[1] * rate)
			local off = math.floor (n[2] * rate)
			if on >= pos and on < pos + n_samples then
				out[#out + 1] = { time = on - pos + 1, data = { 0x90, n[3], 100 } }
			end
			if off >= pos and off < pos + n_samples then
				out[#out + 1] = { time = off - pos + 1, data = { 0x80, n[3], 0 } }
			end
		end
	end
	table.sort (out, function (a, b) return a.time < b.time end)
	for i, e in ipairs (out) do midiout[i] = e end
end
