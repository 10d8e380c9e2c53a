// Touch and no keyboard: the keys the program waits for as an on-screen strip (shown on
// touch devices, behind the "Keys" button elsewhere), and the canvas's gestures: a tap is a
// left click, a long press a right click (the buttons' right-click meanings), a horizontal
// swipe the Right or Left key (the next or the previous page of an article).
//
// Both reach the program as the page's own key and mouse events on the canvas, which the
// host takes as it takes the real ones.

// [label, the DOM's key value]
const KEYS = [
  ['I', 'i'], ['N', 'n'],
  ...'123456789'.split('').map((d) => [d, d]),
  ...'ABCDEFG'.split('').map((c) => [c, c.toLowerCase()]),
  ['Esc', 'Escape'], ['Enter', 'Enter'], ['Space', ' '],
  ['←', 'ArrowLeft'], ['→', 'ArrowRight'], ['↑', 'ArrowUp'], ['↓', 'ArrowDown'],
  ['Home', 'Home'], ['End', 'End'], ['PgUp', 'PageUp'], ['PgDn', 'PageDown'],
];
const KEY_TITLES = { ' ': 'Space', ArrowLeft: 'Left', ArrowRight: 'Right', ArrowUp: 'Up', ArrowDown: 'Down' };

const LONG_PRESS_MS = 500;
const SWIPE_PX = 40;        // CSS pixels across
const TAP_SLOP_PX = 12;     // a finger that moved less is still a tap
// After a tap the program's pointer goes to the screen's last pixel (bottom right, on no entry
// and no button's label), where it hides nothing; it waits this long first, so that the
// program has taken the click where the finger was.
const PARK_MS = 500;

export function touchDevice() {
  return (window.matchMedia && window.matchMedia('(pointer: coarse)').matches) || navigator.maxTouchPoints > 0;
}

export function pressKey(canvas, key) {
  const init = { key, bubbles: true, cancelable: true };
  canvas.dispatchEvent(new KeyboardEvent('keydown', init));
  canvas.dispatchEvent(new KeyboardEvent('keyup', init));
}

function click(canvas, x, y, button) {
  const init = { clientX: x, clientY: y, button, buttons: button === 0 ? 1 : 2, bubbles: true, cancelable: true };
  canvas.dispatchEvent(new MouseEvent('mousemove', { ...init, buttons: 0 }));
  canvas.dispatchEvent(new MouseEvent('mousedown', init));
  canvas.dispatchEvent(new MouseEvent('mouseup', { ...init, buttons: 0 }));
}

// The pointer moved to the bottom right corner of the canvas (no button held).
function park(canvas) {
  const r = canvas.getBoundingClientRect();
  canvas.dispatchEvent(new MouseEvent('mousemove', {
    clientX: r.right - 0.5, clientY: r.bottom - 0.5, buttons: 0, bubbles: true, cancelable: true,
  }));
}

// `onGesture(kind)` is told of each gesture ('tap', 'long', 'swipe-left', 'swipe-right').
export function setUpTouch({ canvas, stage, strip, toggle, onChange, onGesture = () => {} }) {
  for (const [label, key] of KEYS) {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = label;
    b.dataset.key = key;
    b.title = KEY_TITLES[key] || label;
    b.setAttribute('aria-label', b.title);
    b.addEventListener('click', (e) => {
      e.preventDefault();
      pressKey(canvas, key);
    });
    // The strip never takes the focus from the canvas, so real keys still reach it.
    b.addEventListener('mousedown', (e) => e.preventDefault());
    strip.appendChild(b);
  }
  const show = (on) => {
    strip.hidden = !on;
    toggle.setAttribute('aria-pressed', String(on));
    onChange();
  };
  show(touchDevice());
  toggle.addEventListener('click', () => {
    show(strip.hidden);
    canvas.focus();
  });

  // The canvas's touches are the page's: the host sees the clicks and keys made of them.
  let start = null, longTimer = null, long = false, parkTimer = null;
  const parkLater = () => {
    clearTimeout(parkTimer);
    parkTimer = setTimeout(() => park(canvas), PARK_MS);
  };
  const point = (t) => ({ x: t.clientX, y: t.clientY });
  const own = (e) => {
    e.stopPropagation();
    if (e.cancelable) e.preventDefault();   // no scrolling, no zoom, no pull to refresh
  };
  stage.addEventListener('touchstart', (e) => {
    if (e.target !== canvas) return;
    own(e);
    clearTimeout(parkTimer);
    if (e.touches.length !== 1) {
      start = null;
      clearTimeout(longTimer);
      return;
    }
    start = { ...point(e.touches[0]), t: performance.now() };
    long = false;
    clearTimeout(longTimer);
    longTimer = setTimeout(() => {
      if (!start) return;
      long = true;
      click(canvas, start.x, start.y, 2);
      parkLater();
      onGesture('long');
    }, LONG_PRESS_MS);
  }, { capture: true, passive: false });
  stage.addEventListener('touchmove', (e) => {
    if (e.target !== canvas) return;
    own(e);
    if (!start || !e.touches.length) return;
    const p = point(e.touches[0]);
    if (Math.hypot(p.x - start.x, p.y - start.y) > TAP_SLOP_PX) clearTimeout(longTimer);
  }, { capture: true, passive: false });
  const end = (e) => {
    if (e.target !== canvas) return;
    own(e);
    clearTimeout(longTimer);
    if (!start || long || e.type === 'touchcancel' || !e.changedTouches.length) {
      start = null;
      return;
    }
    const p = point(e.changedTouches[0]);
    const dx = p.x - start.x, dy = p.y - start.y;
    if (Math.abs(dx) >= SWIPE_PX && Math.abs(dx) > 1.5 * Math.abs(dy)) {
      // The finger pulls the page: leftwards is the next page.
      pressKey(canvas, dx < 0 ? 'ArrowRight' : 'ArrowLeft');
      onGesture(dx < 0 ? 'swipe-left' : 'swipe-right');
    } else if (Math.hypot(dx, dy) <= TAP_SLOP_PX) {
      click(canvas, start.x, start.y, 0);
      parkLater();
      onGesture('tap');
    }
    start = null;
  };
  stage.addEventListener('touchend', end, { capture: true, passive: false });
  stage.addEventListener('touchcancel', end, { capture: true, passive: false });
}
