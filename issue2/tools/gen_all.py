#!/usr/bin/env python3
"""Regenerates every generated file of the second sample issue: the palette and the button
icons (the first issue's, made by its generators), the backdrop, title and picture entry,
the CEL pictures, the module and the articles' layout.
Run: python3 issue2/tools/gen_all.py"""
import issue2gfx
from issue2gfx import out
import gen_palette
import gen_icons
import gen_art2
import gen_pictures2
import gen_mod2
import gen_articles2

if __name__ == "__main__":
    assert issue2gfx
    gen_palette.write_pal(out("art", "issue.pal"))
    for name, cv in gen_icons.all_icons():
        cv.save(out("icons", name + ".png"))
    gen_art2.make_menu().save(out("art", "menu.png"))
    gen_art2.make_title().save(out("art", "title.png"))
    gen_art2.make_render().save(out("art", "render.png"))
    gen_pictures2.main([])
    with open(out("music", "vektor.mod"), "wb") as f:
        f.write(gen_mod2.build_mod())
    gen_articles2.main()
    print("wrote the second sample issue's generated files")
