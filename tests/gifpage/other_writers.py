#!/usr/bin/python3
"""gifpage on animations that other programs write: gifsicle's optimised
animations and ImageMagick's, drawn as Pillow composites them (browsers draw
them the same way), and files edited in place that gifsicle reads without a
warning.

Run by CTest:
  other_writers.py --gifpage PATH [--runner WINE]
The animations are made by the test itself with Pillow, gifsicle and
ImageMagick from Debian's packages; gifpage may be the Windows build, run
through the runner.
"""
import argparse
import os
import subprocess
import sys
import unittest

from PIL import Image, ImageDraw, ImageSequence

import end_to_end
from end_to_end import CONVERT, GIFSICLE, SETTINGS, normalised, run_gifpage

# A few colours, as the animations that gifsicle -O3 and ImageMagick cut down
# to small tables are made of.
COLOURS = [(255, 255, 255), (220, 30, 30), (30, 30, 220), (20, 160, 20)]


def draw_frames(folder, count=12, size=(60, 40)):
    """PNG frames of a moving box, a moving disc and a turning line."""
    names = []
    for i in range(count):
        frame = Image.new("RGB", size, COLOURS[0])
        draw = ImageDraw.Draw(frame)
        draw.rectangle([5 + i * 4, 8, 15 + i * 4, 18], fill=COLOURS[1])
        draw.ellipse([40 - i * 2, 20, 52 - i * 2, 32], fill=COLOURS[2])
        draw.line([0, size[1] - 1 - i, size[0] - 1, i], fill=COLOURS[3])
        names.append(os.path.join(folder, "frame-%02d.png" % i))
        frame.save(names[-1])
    return names


def composited_frames(path):
    """Every frame as Pillow composites it, RGBA, see-through pixels as zeros."""
    with Image.open(path) as image:
        return [normalised(frame.convert("RGBA").tobytes()) for frame in ImageSequence.Iterator(image)]


def trailer_offset(data):
    """Where the block walk of a GIF meets its trailer; None when it does not."""
    def chain_end(at):
        while at < len(data) and data[at] != 0:
            at += data[at] + 1
        return at + 1

    def table_bytes(flags):
        return 3 << ((flags & 7) + 1) if flags & 0x80 else 0

    at = 13 + table_bytes(data[10])
    while at < len(data):
        introducer = data[at]
        if introducer == 0x3B:
            return at
        if introducer == 0x21:
            at = chain_end(at + 2)
        elif introducer == 0x2C:
            at = chain_end(at + 10 + table_bytes(data[at + 9]) + 1)
        else:
            return None
    return None


class WorkFolder(end_to_end.WorkFolder):
    """A folder of its own for each test, with the frames drawn in it."""

    def setUp(self):
        super().setUp()
        self.frames = draw_frames(self.folder)

    def plain_animation(self):
        out = self.path("plain.gif")
        subprocess.run([CONVERT, "-delay", "10"] + self.frames + ["-loop", "0", out], check=True, timeout=300)
        return out

    def assertDrawnAsPillowDoes(self, gif):
        pattern = self.path(os.path.basename(gif) + "-%02d.png")
        run_gifpage("extract", gif, "-o", pattern, "--all", "--coalesce", check=0)
        expected = composited_frames(gif)
        self.assertEqual(len(expected), len(self.frames))
        for number, rgba in enumerate(expected, 1):
            with Image.open(pattern % number) as page:
                ours = normalised(page.convert("RGBA").tobytes())
            differing = sum(1 for i in range(0, len(rgba), 4) if rgba[i:i + 4] != ours[i:i + 4])
            self.assertEqual(differing, 0, "page %d of %s: %d pixels differ" % (number, gif, differing))


class CompositingTests(WorkFolder):
    """Pages whose transparent index is the entry just past their table."""

    def test_gifsicle_optimised_animations(self):
        plain = self.plain_animation()
        for options in (["-O2"], ["-O3"], ["-O3", "--colors", "4"], ["-O3", "--disposal", "background"]):
            with self.subTest(options=options):
                out = self.path("gifsicle%s.gif" % "".join(options))
                subprocess.run([GIFSICLE] + options + [plain, "-o", out], check=True, timeout=300)
                self.assertDrawnAsPillowDoes(out)

    def test_imagemagick_optimised_transparency(self):
        out = self.path("optimised.gif")
        subprocess.run([CONVERT, self.plain_animation(), "-layers", "OptimizeTransparency", out], check=True,
                       timeout=300)
        self.assertDrawnAsPillowDoes(out)


class EditTests(WorkFolder):
    """Every edit leaves a file that ends at its trailer."""

    def assertEndsAtTrailer(self, gif, step):
        with open(gif, "rb") as data:
            data = data.read()
        self.assertEqual(trailer_offset(data), len(data) - 1, "after %s" % step)
        checked = subprocess.run([GIFSICLE, "-I", gif], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                 timeout=300)
        self.assertEqual(checked.returncode, 0, "after %s" % step)
        self.assertEqual(checked.stderr.decode(), "", "after %s" % step)

    def test_insert_replace_append_and_delete(self):
        gif = self.path("anim.gif")
        subprocess.run([GIFSICLE, "-O3", self.plain_animation(), "-o", gif], check=True, timeout=300)
        steps = [
            ("add", gif, self.frames[3], "--insert", "2"),
            ("add", gif, self.frames[5], "--replace", "3"),
            ("add", gif, self.frames[7], "--insert", "1"),
            ("add", gif, self.frames[1], "--append"),
            ("delete", gif, "2"),
            ("add", gif, self.frames[2], "--replace", "1"),
            ("delete", gif, "last"),
        ]
        for step in steps:
            run_gifpage(*step, check=0)
            self.assertEndsAtTrailer(gif, " ".join(step[:1] + step[3:]))
        with Image.open(gif) as image:
            self.assertEqual(image.n_frames, len(self.frames) + 1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--gifpage", required=True)
    parser.add_argument("--runner", default="")
    args, rest = parser.parse_known_args()
    for tool in (CONVERT, GIFSICLE):
        if not os.path.exists(tool):
            print("%s is missing: install the Debian packages of tools/packages.txt" % tool)
            return 1
    SETTINGS.update(gifpage=args.gifpage, runner=[args.runner] if args.runner else [])
    suite = unittest.TestSuite()
    for case in (CompositingTests, EditTests):
        suite.addTests(unittest.defaultTestLoader.loadTestsFromTestCase(case))
    result = unittest.TextTestRunner(verbosity=1).run(suite)
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
