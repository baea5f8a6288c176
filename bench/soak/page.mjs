// The scripts the soak runs in the host's page. Each one answers within a few seconds, so that a
// call left unanswered for 10 s means the web process itself stopped answering.

// Shared by every script: the screens shown (the stack keeps lower screens mounted but inert), and
// the <video> of the screen on top.
const COMMON = `
  const done = arguments[arguments.length - 1];
  const shown = (element) => !element.closest('[inert]') && element.getClientRects().length > 0;
  const shownVideo = () => [...document.querySelectorAll('video')].find((v) => !v.closest('[inert]'));
`;

// A script and the name a hang of it is reported under.
const script = (name, code) => ({ name, code });

// Installs the watch over the page once per document: what the console and the page's uncaught
// failures say, every media source append, and per <video> element its media errors, its stalls
// (more than 5 s without progress while neither paused, ended nor seeking toward a seek the soak
// made) and how long each seek takes until the picture moves on from where it landed.
export const PROBE = script(
  'probe',
  `${COMMON}
  if (window.__soak) return done(true);
  const soak = (window.__soak = {
    console: [], failures: [], stalls: [], mediaErrors: [], appends: 0, appendSeek: null,
    seek: null, seeksDone: [], clickAt: null, progressedAt: null, element: null,
  });
  const keep = (list, text) => {
    list.push(String(text).slice(0, 600));
    if (list.length > 40) list.shift();
  };
  for (const level of ['error', 'warn']) {
    const original = console[level];
    console[level] = (...args) => {
      keep(soak.console, level + ': ' + args.map((a) => (a && a.stack) || String(a)).join(' '));
      return original.apply(console, args);
    };
  }
  window.addEventListener('error', (e) => keep(soak.failures, 'uncaught: ' + e.message));
  window.addEventListener('unhandledrejection', (e) =>
    keep(soak.failures, 'unhandled rejection: ' + ((e.reason && (e.reason.stack || e.reason.message)) || e.reason)));

  // A seek is timed from the moment it was asked for (the key press, or the script's assignment)
  // until the time moves on from where the seek landed, while playing.
  const issue = (video, target) => {
    soak.seek = { issuedAt: performance.now(), landed: null };
    video.currentTime = target;
  };
  soak.issue = issue;
  window.addEventListener('keydown', (e) => {
    if (e.code !== 'ArrowRight' && e.code !== 'ArrowLeft') return;
    // Marked as the key's: a screen that does not seek on it leaves it without a seeking event.
    soak.seek = { issuedAt: performance.now(), landed: null, key: true, sought: false };
  }, true);
  const append = SourceBuffer.prototype.appendBuffer;
  SourceBuffer.prototype.appendBuffer = function (data) {
    soak.appends += 1;
    const result = append.call(this, data);
    const video = shownVideo();
    if (soak.appendSeek !== null && this.updating && video) {
      const target = soak.appendSeek;
      soak.appendSeek = null;
      issue(video, target);
    }
    return result;
  };

  const describe = (video) => {
    const ranges = [];
    for (let i = 0; i < video.buffered.length; i++)
      ranges.push(video.buffered.start(i).toFixed(1) + '-' + video.buffered.end(i).toFixed(1));
    return 'time ' + video.currentTime.toFixed(2) + ', readyState ' + video.readyState + ', networkState ' +
      video.networkState + ', paused ' + video.paused + ', seeking ' + video.seeking + ', buffered ' +
      (ranges.join(' ') || 'none') + ', appends ' + soak.appends + lastSeek();
  };
  // Where the last seek got to: asked, begun (a seeking event), landed (a seeked event).
  const lastSeek = () => {
    const seek = soak.seek;
    if (!seek || seek.ms !== undefined) return '';
    return '; the last seek asked ' + Math.round(performance.now() - seek.issuedAt) + ' ms ago, ' +
      (seek.key && !seek.sought ? 'no seeking event, ' : '') +
      (seek.landed === null ? 'no seeked event since its seeking' : 'landed at ' + seek.landed.toFixed(2));
  };
  soak.describe = describe;
  let watched = null;
  let last = { time: -1, at: 0 };
  let stalled = false;
  const attach = (video) => {
    watched = video;
    soak.element = (soak.element || 0) + 1;
    soak.progressedAt = null;
    last = { time: video.currentTime, at: performance.now() };
    stalled = false;
    let startTime = null;
    video.addEventListener('seeking', () => {
      if (!soak.seek) return;
      soak.seek.landed = null;
      soak.seek.sought = true;
    });
    video.addEventListener('seeked', () => {
      if (soak.seek) soak.seek.landed = video.currentTime;
    });
    video.addEventListener('error', () => {
      const error = video.error;
      keep(soak.mediaErrors, 'code ' + (error && error.code) + ': ' + ((error && error.message) || 'no message') +
        ' (' + describe(video) + ', source ' + String(video.currentSrc).slice(0, 120) + ')');
    });
    video.addEventListener('playing', () => {
      if (startTime === null) startTime = video.currentTime;
    });
    video.addEventListener('emptied', () => {
      startTime = null;
      soak.progressedAt = null;
    });
    const look = () => {
      if (!video.isConnected) return;
      const now = performance.now();
      const time = video.currentTime;
      // The first playing event can come before this watch was attached to the element.
      if (startTime === null && !video.paused && video.readyState >= 3) startTime = time;
      if (startTime !== null && soak.progressedAt === null && !video.paused && time >= startTime + 0.3)
        soak.progressedAt = now;
      const seek = soak.seek;
      if (seek && seek.ms === undefined && seek.landed !== null && !video.seeking && !video.paused &&
          time > seek.landed + 0.05) {
        seek.ms = now - seek.issuedAt;
        soak.seeksDone.push({ landed: seek.landed, ms: seek.ms });
      }
      // WebKit can creep a few hundredths past the end of what it holds while it waits.
      if (Math.abs(time - last.time) > 0.1) {
        last = { time, at: now };
        stalled = false;
        return;
      }
      const waitingOnSeek = seek && seek.ms === undefined;
      if (video.paused || video.ended || video.seeking || waitingOnSeek || soak.progressedAt === null) {
        last.at = now;
        return;
      }
      if (!stalled && now - last.at > 5000) {
        stalled = true;
        keep(soak.stalls, describe(video));
      }
    };
    const timer = setInterval(() => (video.isConnected ? look() : clearInterval(timer)), 50);
  };
  setInterval(() => {
    const video = shownVideo();
    if (video && video !== watched) attach(video);
  }, 50);
  done(true);
`,
);

// The screen's state as the soak judges it; what the probe gathered since the last look is
// handed over and forgotten, so nothing is counted twice.
export const STATE = script(
  'state',
  `${COMMON}
  const soak = window.__soak;
  const video = shownVideo();
  const alerts = [...document.querySelectorAll('[role=alert], [role=alertdialog]')]
    .filter(shown).map((e) => e.textContent.trim()).filter(Boolean);
  const take = (name) => {
    const list = soak ? soak[name] : [];
    if (soak) soak[name] = [];
    return list;
  };
  const seek = soak && soak.seek;
  done({
    probed: !!soak,
    path: location.pathname,
    video: !!video,
    source: video ? String(video.currentSrc || video.getAttribute('src') || '') : '',
    time: video ? video.currentTime : null,
    duration: video ? video.duration : null,
    paused: video ? video.paused : null,
    ended: video ? video.ended : null,
    seeking: video ? video.seeking : null,
    readyState: video ? video.readyState : null,
    // Not "error": the driver takes an answer with that member for its own failure.
    mediaError: video && video.error ? { code: video.error.code, message: video.error.message } : null,
    described: video && soak ? soak.describe(video) : '',
    element: soak ? soak.element : null,
    startMs: soak && soak.progressedAt !== null && soak.clickAt !== null ? soak.progressedAt - soak.clickAt : null,
    seekPending: !!(seek && seek.ms === undefined),
    keyIgnored: !!(seek && seek.key && !seek.sought && performance.now() - seek.issuedAt > 1500),
    appendSeekPending: !!(soak && soak.appendSeek !== null),
    alerts,
    seeks: take('seeksDone'),
    stalls: take('stalls'),
    mediaErrors: take('mediaErrors'),
    console: take('console'),
    failures: take('failures'),
    appends: soak ? soak.appends : 0,
  });
`,
);

// Presses the first shown control whose accessible name or text is the label (within the element
// the selector names, when given), and notes the moment as the start of playback. A player's controls that have hidden
// themselves are brought back first by a press on the player, as a user's pointer does.
export const PRESS = script(
  'press',
  `${COMMON}
  const [label, within] = arguments;
  const started = Date.now();
  const name = (e) => (e.getAttribute('aria-label') || e.textContent || '').trim();
  const find = () => {
    const root = within ? document.querySelector(within) : document;
    if (!root) return null;
    return [...root.querySelectorAll('button, a, [role=button], [role=link]')]
      .find((e) => shown(e) && name(e) === label && !e.disabled && e.getAttribute('aria-disabled') !== 'true');
  };
  const timer = setInterval(() => {
    const control = find();
    if (control) {
      clearInterval(timer);
      if (window.__soak) {
        window.__soak.clickAt = performance.now();
        window.__soak.progressedAt = null;
      }
      control.click();
      return done(true);
    }
    const video = shownVideo();
    if (video) video.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true }));
    if (Date.now() - started > 5000) {
      clearInterval(timer);
      done(false);
    }
  }, 100);
`,
);

// Where the page is and what its shown screens say, for a control that did not appear.
export const SHOWN = script(
  'shown',
  `${COMMON}
  const text = [...document.querySelectorAll('main, [role=dialog], [role=alert]')]
    .filter(shown)
    .map((e) => e.innerText.replace(/\\s+/g, ' ').trim())
    .join(' | ');
  done(location.href + ' · ' + (text || document.body.innerText.replace(/\\s+/g, ' ').trim()).slice(0, 400));
`,
);

// A seek to a position, as dragging the player's time bar does.
export const SEEK = script(
  'seek',
  `${COMMON}
  const [target] = arguments;
  const video = shownVideo();
  if (!video || !window.__soak) return done(false);
  window.__soak.issue(video, target);
  done(true);
`,
);

// Playback started again after the media's end, as the player's own play button does.
export const PLAY_AGAIN = script(
  'play again',
  `${COMMON}
  const video = shownVideo();
  if (!video) return done(false);
  video.play().then(() => done(true), () => done(false));
`,
);

// Ten seeks within a second, `step` seconds apart from `from`, as a user dragging the time bar
// makes them.
export const DRAG = script(
  'drag',
  `${COMMON}
  const [from, step] = arguments;
  const video = shownVideo();
  if (!video || !window.__soak) return done(false);
  let count = 0;
  const timer = setInterval(() => {
    window.__soak.issue(video, from + step * count);
    if (++count === 10) {
      clearInterval(timer);
      done(true);
    }
  }, 90);
`,
);

// The next append to a media source is followed at once by a seek to the target, while the
// buffer is still taking in the piece; the seek the soak makes first sets the feed going.
export const SEEK_WHILE_APPENDING = script(
  'seek while appending',
  `${COMMON}
  const [first, target] = arguments;
  const video = shownVideo();
  if (!video || !window.__soak) return done(false);
  window.__soak.appendSeek = target;
  window.__soak.issue(video, first);
  done(true);
`,
);

// Whether the media source took in a piece since the seek above asked for one; if none came, the
// seek toward the target is made anyway.
export const APPEND_SEEK_FALLBACK = script(
  'append seek fallback',
  `${COMMON}
  const [target] = arguments;
  const soak = window.__soak;
  if (!soak || soak.appendSeek === null) return done(true);
  soak.appendSeek = null;
  const video = shownVideo();
  if (video) soak.issue(video, target);
  done(true);
`,
);

// Types into the sign-in form's fields as a user does and presses its button.
export const SIGN_IN = script(
  'sign in',
  `${COMMON}
  const [email, password] = arguments;
  const field = (label) => {
    const tag = [...document.querySelectorAll('label')].find((l) => l.textContent === label);
    return tag ? document.getElementById(tag.htmlFor) : null;
  };
  const type = (input, value) => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, value);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  };
  const started = Date.now();
  const timer = setInterval(() => {
    const [mail, secret] = [field('ایمیل'), field('رمز عبور')];
    const submit = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'ورود');
    if (mail && secret && submit) {
      clearInterval(timer);
      type(mail, email);
      type(secret, password);
      setTimeout(() => {
        submit.click();
        done(true);
      }, 100);
    } else if (Date.now() - started > 6000) {
      clearInterval(timer);
      done(false);
    }
  }, 100);
`,
);

export const HAS_TOKEN = script(
  'has token',
  `${COMMON}
  const host = window.__CINAVO_HOST__;
  if (!host) return done(false);
  host.invoke('get_access_token').then((token) => done(typeof token === 'string' && token !== ''),
    () => done(false));
`,
);

export const DOCUMENT_READY = script(
  'document ready',
  `${COMMON}
  done(document.readyState === 'complete' && !!window.__CINAVO_HOST__ && !!document.querySelector('#root *'));
`,
);

// The download cards' state: each card's title and status line.
export const DOWNLOAD_CARDS = script(
  'download cards',
  `${COMMON}
  done([...document.querySelectorAll('article')].filter(shown).map((card) => card.textContent));
`,
);

// The remux adapter run again by itself on the address a screen failed on, to learn why it
// failed: the chunk's own entry, given the same address (and for the service's files the signed-in
// user's token), with its failure reported instead of only shown.
export const REPLAY = script(
  'replay',
  `${COMMON}
  const [chunk, address, local] = arguments;
  (async () => {
    const media = await import(chunk);
    const video = document.createElement('video');
    video.muted = true;
    video.style.cssText = 'position: fixed; width: 2px; height: 2px; opacity: 0; pointer-events: none';
    document.body.append(video);
    const headers = local ? undefined : { Authorization: 'Bearer ' + (await window.__CINAVO_HOST__.invoke('get_access_token')) };
    let dispose = () => undefined;
    const outcome = await new Promise((resolve) => {
      const fail = (error) => resolve('failed: ' + ((error && (error.name + ': ' + error.message)) || String(error)));
      const give = (source) => {
        video.src = source;
        video.play().catch(() => undefined);
      };
      video.addEventListener('error', () =>
        resolve('media error ' + (video.error && video.error.code) + ': ' + (video.error && video.error.message)));
      setTimeout(() => resolve((video.currentTime > 0 ? 'played to ' + video.currentTime.toFixed(1) + ' s' :
        'neither played nor failed') + ' within 6 s (readyState ' + video.readyState + ')'), 6000);
      dispose = local
        ? media.createLocalMedia(address, () => video.currentTime, give, fail)
        : media.createDesktopMedia(address, () => video.currentTime, give, fail, headers);
    });
    dispose();
    video.removeAttribute('src');
    video.load();
    video.remove();
    return outcome;
  })().then(done, (error) => done('the replay itself failed: ' + error));
`,
);

// The downloads the page keeps, for the offline player's file addresses.
export const STORED_DOWNLOADS = script(
  'stored downloads',
  `${COMMON}
  done(JSON.parse(localStorage.getItem('cinavo.downloads.v1') || '[]').map((d) => ({ id: d.id, title: d.title, localUri: d.localUri, status: d.status })));
`,
);
