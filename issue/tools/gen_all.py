#!/usr/bin/env python3
"""Regenerates every generated file of the sample issue (palette, icons, backdrop,
title, the 53 pictures and the module). Run: python3 issue/tools/gen_all.py"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
os.chdir(os.path.dirname(os.path.abspath(__file__)))

import gen_palette  # noqa: E402
import gen_icons    # noqa: E402
import gen_art      # noqa: E402
import gen_pictures  # noqa: E402
import gen_mod      # noqa: E402

if __name__ == "__main__":
    for mod in (gen_palette, gen_icons, gen_art, gen_mod):
        code = compile(open(mod.__file__).read(), mod.__file__, "exec")
        exec(code, {"__name__": "__main__", "__file__": mod.__file__})
    gen_pictures.main([])
