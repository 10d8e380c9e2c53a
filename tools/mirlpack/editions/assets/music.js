// The play control: the module played by the browser edition's music worklet
// (libopenmpt in an AudioWorklet), which the site holds in the folder the button names.
// Module scripts and worklets load only from a served site (http or https): from files the
// button stays hidden, and where the player fails it says that the music cannot be played
// here. The download stays either way.
const button = document.getElementById('play');
const AudioContextClass = window.AudioContext || window.webkitAudioContext;
let music = null;      // {context, player, module}
let loading = null;

function show(state, text) {
  button.dataset.state = state;
  button.textContent = text;
  button.setAttribute('aria-pressed', String(state === 'playing'));
}

async function load() {
  const folder = new URL(button.dataset.player, document.baseURI).href;
  const [{ ChiptuneJsPlayer }, module] = await Promise.all([
    import(new URL('chiptune3.js', folder).href),
    fetch(button.dataset.module).then((r) => {
      if (!r.ok) throw new Error(`${button.dataset.module}: ${r.status}`);
      return r.arrayBuffer();
    }),
  ]);
  const context = new AudioContextClass();
  const player = new ChiptuneJsPlayer({ context, repeatCount: -1 });
  player.gain.connect(context.destination);
  // The player reports a worklet that does not load only on the console: give it time.
  await new Promise((resolve, reject) => {
    const late = setTimeout(() => reject(new Error('the music worklet did not start')), 15000);
    player.onInitialized(() => { clearTimeout(late); resolve(); });
  });
  return { context, player, module };
}

if (button && AudioContextClass && window.AudioWorkletNode) {
  button.hidden = false;
  show('stopped', 'Zene lejátszása');
  button.addEventListener('click', async () => {
    if (button.dataset.state === 'playing') {
      music.player.stop();
      show('stopped', 'Zene lejátszása');
      return;
    }
    if (button.dataset.state !== 'stopped') return;
    show('loading', 'Zene betöltése…');
    try {
      loading = loading || load();
      music = await loading;
      await music.context.resume();
      music.player.play(music.module.slice(0));
      show('playing', 'Zene leállítása');
    } catch (error) {
      console.warn('music:', error);
      loading = null;
      show('failed', 'A zene itt nem játszható');
      button.disabled = true;
    }
  });
}
