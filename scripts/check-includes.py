#!/usr/bin/env python3
"""Finds project files that use a library the shared precompiled headers
provide without including that library's header.

The build precompiles JUCE's GUI modules, Boost.Signals2, rapidxml,
nlohmann/json, the VST3 SDK's controller headers and the test framework into
headers that whole groups of units load first (cmake/QuirvelPch.cmake). A unit
that uses one of those libraries and forgot its include still compiles there,
and fails in a build without them (QV_NO_JUCE_PCH=ON, QV_NO_TEST_PCH=ON) or
with another compiler. Building without the headers takes as long as the
whole build again; this check reads the files instead, in seconds.

A file passes for a library when it includes one of the library's headers
itself or through the project headers it includes with quotes (looked up
beside the file and in the include folders of the build's compile commands,
as the compiler does). Each library is recognised by the names that need its
full header: for JUCE, by module, so that a file that includes only
juce_core but uses juce::Component is found too.

    scripts/check-includes.py -B build/test [--list]
    scripts/check-includes.py --root DIR [-I DIR ...]   (every file below DIR)

Exit status 0 when every file passes, 1 otherwise (each miss is printed as
"file:line: uses NAME without including <HEADER>").
"""
import argparse
import json
import os
import re
import shlex
import subprocess
import sys

JUCE_MODULES = "/usr/share/juce/modules"

# Libraries of the shared headers, each with the names that need it and the
# include paths that provide it. JUCE's modules are filled in from the
# modules' own declarations below.
LIBRARIES = [
    ("Boost.Signals2", re.compile(r"\bboost::signals2::"), re.compile(r"^boost/signals2")),
    ("rapidxml", re.compile(r"\brapidxml::"), re.compile(r"^rapidxml/")),
    # The forward declaration header is enough to name the type; building,
    # parsing or holding a value needs the whole header.
    ("nlohmann/json",
     re.compile(r"\bnlohmann::(?:ordered_)?json\s*(?:\(|\{|::|\s+\w+\s*[;={])"),
     re.compile(r"^nlohmann/json\.hpp$")),
    ("the VST3 SDK's edit controller",
     re.compile(r"\bVst::(?:EditController|EditControllerEx1)\b"),
     re.compile(r"^public\.sdk/source/vst/vsteditcontroller\.h$")),
    ("GoogleTest",
     re.compile(r"^\s*(?:TEST|TEST_F|TEST_P|TYPED_TEST|INSTANTIATE_TEST_SUITE_P)\s*\(|\b(?:EXPECT|ASSERT)_[A-Z_]+\s*\(|::testing::(?:Test|TestWithParam|Environment|AssertionResult|TestInfo)\b"),
     re.compile(r"^gtest/")),
    ("GoogleMock",
     re.compile(r"\bMOCK_(?:CONST_)?METHOD\w*\s*\(|::testing::(?:StrictMock|NiceMock|NaggyMock|Return|Invoke|_)\b|\bEXPECT_CALL\s*\(|\bON_CALL\s*\("),
     re.compile(r"^gmock/")),
]

# Names that need a JUCE module beyond juce_core, by module.
JUCE_NAMES = {
    "juce_events": r"MessageManager|MessageManagerLock|Timer|MultiTimer|AsyncUpdater|ChangeBroadcaster|ChangeListener|ActionBroadcaster|ActionListener|CallbackMessage|JUCEApplicationBase|ScopedJuceInitialiser_GUI|InterprocessConnection",
    "juce_data_structures": r"ValueTree|UndoManager|UndoableAction|Value|PropertiesFile|ApplicationProperties|CachedValue",
    "juce_graphics": r"Graphics|Colour|Colours|ColourGradient|Image|ImageCache|ImageFileFormat|PNGImageFormat|Font|GlyphArrangement|AttributedString|TextLayout|Path|PathStrokeType|AffineTransform|Rectangle|RectangleList|Point|Line|Justification|FillType|Typeface|RectanglePlacement|BorderSize|DropShadow|Parallelogram",
    "juce_gui_basics": r"Component|Button|TextButton|ToggleButton|DrawableButton|ImageButton|Slider|Label|LookAndFeel\w*|Desktop|MouseEvent|MouseWheelDetails|MouseListener|KeyPress|KeyListener|TextEditor|ComboBox|PopupMenu|Viewport|Drawable\w*|ComponentPeer|TopLevelWindow|DocumentWindow|ResizableWindow|DialogWindow|AlertWindow|TooltipWindow|FileChooser|ModalComponentManager|ListBox\w*|TableListBox\w*|TreeView\w*|ScrollBar|FlexBox|FlexItem|Grid|ComponentAnimator|DragAndDropContainer|DragAndDropTarget|FileDragAndDropTarget|CallOutBox|BubbleComponent|ImageComponent|CaretComponent|ComponentBoundsConstrainer|ResizableCornerComponent|ResizableBorderComponent|StretchableLayoutManager|MultiDocumentPanel|TabbedComponent|TabbedButtonBar|PropertyPanel|ConcertinaPanel|GroupComponent|HyperlinkButton|ArrowButton|ShapeButton|ProgressBar|ComponentListener|FocusChangeListener|Displays|NativeMessageBox|MessageBoxOptions",
    "juce_gui_extra": r"WebBrowserComponent|CodeEditorComponent|CodeDocument|CodeTokeniser|ColourSelector|KeyMappingEditorComponent|PreferencesPanel|SystemTrayIconComponent|XEmbedComponent|AnimatedAppComponent|LiveConstantEditor|RecentlyOpenedFilesList|SplashScreen|BubbleMessageComponent",
    "juce_opengl": r"OpenGL\w+|gl::",
    "juce_audio_basics": r"AudioBuffer|AudioSampleBuffer|MidiBuffer|MidiMessage|MidiMessageSequence|MidiFile|AudioSource|AudioSourceChannelInfo|SmoothedValue|Decibels|ADSR|IIRFilter|IIRCoefficients|SynthesiserVoice|Synthesiser|MidiKeyboardState|AudioChannelSet|FloatVectorOperations|Reverb",
    "juce_audio_formats": r"AudioFormatManager|AudioFormatReader|AudioFormatWriter|AudioFormat|WavAudioFormat|AiffAudioFormat|FlacAudioFormat|MP3AudioFormat|OggVorbisAudioFormat|AudioFormatReaderSource|BufferingAudioReader|AudioThumbnail\w*",
    "juce_audio_processors": r"AudioProcessor\w*|AudioPluginInstance|AudioPluginFormat\w*|PluginDescription|KnownPluginList|VST3PluginFormat|AudioProcessorEditor|AudioParameter\w*|RangedAudioParameter|HostedAudioProcessorParameter|AudioPlayHead",
    "juce_audio_devices": r"AudioDeviceManager|AudioIODevice\w*|AudioIODeviceCallback|MidiInput|MidiOutput|MidiInputCallback|MidiDeviceInfo|AudioSourcePlayer",
    "juce_audio_utils": r"AudioAppComponent|AudioThumbnailCache|MidiKeyboardComponent|AudioDeviceSelectorComponent|AudioVisualiserComponent|AudioProcessorPlayer|KeyboardComponentBase|MPEKeyboardComponent",
    "juce_cryptography": r"MD5|SHA256|BlowFish|RSAKey|Primes|Whirlpool",
    "juce_dsp": r"dsp::",
}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
LINE_COMMENT = re.compile(r"//[^\n]*")
BLOCK_COMMENT = re.compile(r"/\*.*?\*/", re.S)
STRING = re.compile(r'"(?:[^"\\\n]|\\.)*"')


def juce_module_closure():
    """For each JUCE module, the modules whose headers bring it in (itself,
    and every module that depends on it, directly or not)."""
    deps = {}
    if os.path.isdir(JUCE_MODULES):
        for name in os.listdir(JUCE_MODULES):
            header = os.path.join(JUCE_MODULES, name, name + ".h")
            if not os.path.isfile(header):
                continue
            with open(header, encoding="utf-8", errors="replace") as f:
                text = f.read()
            m = re.search(r"^\s*dependencies:\s*(.*)$", text, re.M)
            deps[name] = set(re.split(r"[\s,]+", m.group(1).strip())) - {""} if m else set()

    def all_deps(name, seen=None):
        seen = set() if seen is None else seen
        for d in deps.get(name, ()):
            if d not in seen:
                seen.add(d)
                all_deps(d, seen)
        return seen

    providers = {name: {name} for name in deps}
    for name in deps:
        for d in all_deps(name):
            providers.setdefault(d, {d}).add(name)
    return providers


def build_libraries():
    libraries = list(LIBRARIES)
    providers = juce_module_closure()
    any_juce = re.compile(r"^juce_[a-z_]+/")
    libraries.append(("JUCE", re.compile(r"\bjuce::"), any_juce))
    for module, names in JUCE_NAMES.items():
        mods = sorted(providers.get(module, {module}))
        path = re.compile(r"^(?:%s)/" % "|".join(re.escape(m) for m in mods))
        use = re.compile(r"\bjuce::(?:%s)\b" % names)
        libraries.append((module, use, path))
    return libraries


def strip(text):
    text = BLOCK_COMMENT.sub(lambda m: "\n" * m.group(0).count("\n"), text)
    text = LINE_COMMENT.sub("", text)
    return STRING.sub('""', text)


class Checker:
    def __init__(self, root, include_dirs, libraries):
        self.root = root
        self.include_dirs = include_dirs
        self.libraries = libraries
        self.includes = {}   # file -> (angle includes, resolved quoted includes)
        self.closure = {}

    def parse(self, path):
        if path not in self.includes:
            try:
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
            except OSError:
                text = ""
            angle, quoted = [], []
            for kind, name in INCLUDE.findall(text):
                if kind == "<":
                    angle.append(name)
                    continue
                for d in [os.path.dirname(path)] + self.include_dirs:
                    candidate = os.path.join(d, name)
                    if os.path.isfile(candidate):
                        quoted.append(os.path.realpath(candidate))
                        break
                else:
                    angle.append(name)   # a quoted name found nowhere: as written
            self.includes[path] = (angle, quoted, text)
        return self.includes[path]

    def included(self, path):
        """Every include path the file reaches through its project headers
        (the angle-bracket names and the quoted names as written)."""
        if path in self.closure:
            return self.closure[path]
        self.closure[path] = set()   # ends cycles
        angle, quoted, _ = self.parse(path)
        names = set(angle)
        for q in quoted:
            if q.startswith(self.root + os.sep) or any(q.startswith(d + os.sep) for d in self.include_dirs):
                names |= self.included(q)
        self.closure[path] = names
        return names

    def misses(self, path):
        _, _, text = self.parse(path)
        body = strip(text)
        # A class of JUCE's that the file declares itself ("namespace juce {
        # class Component; }") may be named without the module's header, as
        # far as pointers and references go.
        if re.search(r"\bnamespace\s+juce\b", body):
            declared = set(re.findall(r"\b(?:class|struct)\s+(\w+)\s*;", body))
            if declared:
                body = re.sub(r"\bjuce::(%s)\b" % "|".join(sorted(declared)), "", body)
        names = self.included(path)
        found = []
        for library, use, provider in self.libraries:
            m = use.search(body)
            if not m:
                continue
            if any(provider.search(n) for n in names):
                continue
            line = body.count("\n", 0, m.start()) + 1
            found.append((line, m.group(0).strip(), library))
        return found


def compile_include_dirs(build):
    """The project's include folders named in the build's compile commands."""
    path = os.path.join(build, "compile_commands.json")
    with open(path) as f:
        commands = json.load(f)
    dirs, units = [], set()
    for entry in commands:
        args = entry.get("arguments") or shlex.split(entry["command"])
        for i, a in enumerate(args):
            d = None
            if a in ("-I", "-isystem") and i + 1 < len(args):
                d = args[i + 1]
            elif a.startswith("-I"):
                d = a[2:]
            if d:
                d = os.path.realpath(os.path.join(entry["directory"], d))
                if d not in dirs and not d.startswith("/usr/"):
                    dirs.append(d)
        units.add(os.path.realpath(os.path.join(entry["directory"], entry["file"])))
    return dirs, units


def source_files(root):
    """The tracked sources of a checkout, or every source below a folder."""
    exts = (".cpp", ".cc", ".cxx", ".h", ".hpp")
    if os.path.isdir(os.path.join(root, ".git")):
        out = subprocess.run(["git", "-C", root, "ls-files"], capture_output=True, text=True, check=True).stdout
        # The check's own fixture misses its includes on purpose.
        return sorted(f for f in out.split("\n") if f.endswith(exts) and not f.startswith("scripts/tests/"))
    found = []
    for d, _, names in os.walk(root):
        found += [os.path.relpath(os.path.join(d, n), root) for n in names if n.endswith(exts)]
    return sorted(found)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("-B", "--build", help="a configured build folder: its compile commands' include folders")
    parser.add_argument("-I", dest="include_dirs", action="append", default=[], help="a further include folder")
    parser.add_argument("--root", help="the folder whose files are checked (default: this checkout)")
    parser.add_argument("--list", action="store_true", help="print each file checked")
    args = parser.parse_args()
    root = os.path.realpath(args.root or os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    include_dirs = [os.path.realpath(d) for d in args.include_dirs]
    if args.build:
        include_dirs += compile_include_dirs(args.build)[0]
    files = source_files(root)
    checker = Checker(root, include_dirs, build_libraries())
    failures = 0
    for rel in files:
        path = os.path.realpath(os.path.join(root, rel))
        if args.list:
            print(rel)
        for line, name, library in checker.misses(path):
            print("%s:%d: uses %s without including %s" % (rel, line, name, library))
            failures += 1
    print("check-includes: %d file(s) checked, %d miss(es)" % (len(files), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
