// The category grid with 5,000 loaded titles, scrolled end to end in Chromium: frames over 16.7 ms
// and the most cards mounted at once, for the interface's virtual grid against the same rows all
// rendered at once (the reference, measured in the same run).
// Run: node bench/interface/category-grid.mjs [runs]   (needs interface/node_modules and /usr/bin/chromium)
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import {
  alternate,
  buildInterface,
  buildPage,
  interfaceDir,
  median,
  newWindow,
} from "./harness.mjs";
import { measured } from "../table.mjs";

const runs = Number(process.argv[2] ?? process.env.CINAVO_BENCH_RUNS ?? 5);
const TITLES = 5000;
// The generated service's own page size; the grid sends none, as it does against the real one.
const PAGE_SIZE = 100;
// Pixels per frame: the 5,000 titles make about 366,000 pixels of grid at 1280 × 800.
const SCROLL_STEP = 400;
const FRAME_BUDGET_MS = 1000 / 60;
// Never answered: every request to it is routed to the generated listing below.
const API_ORIGIN = "http://127.0.0.1:9";
const work = mkdtempSync(join(tmpdir(), "cinavo-bench-grid-"));

function generatedTitle(i) {
  return {
    id: String(i + 1),
    slug: `bench-${i + 1}`,
    type: i % 4 === 3 ? "series" : "movie",
    title: `Bench title ${i + 1}`,
    persian_title: `عنوان آزمایشی ${i + 1}`,
    release_date: `${1960 + (i % 60)}-01-01`,
    imdb_rating: 5 + (i % 50) / 10,
    poster_url: null,
  };
}
const titles = Array.from({ length: TITLES }, (_, i) => generatedTitle(i));

function listing(url) {
  const page = Math.max(Number(url.searchParams.get("page") ?? 1), 1);
  const perPage = Number(url.searchParams.get("per_page") ?? PAGE_SIZE);
  const lastPage = Math.ceil(TITLES / perPage);
  return {
    success: true,
    data: titles.slice((page - 1) * perPage, page * perPage),
    meta: {
      pagination: {
        current_page: page,
        per_page: perPage,
        last_page: lastPage,
        total: TITLES,
        has_more: page < lastPage,
      },
    },
    errors: null,
  };
}

const CATEGORIES = {
  success: true,
  data: [
    {
      key: "bench",
      title: "همه فیلم‌ها",
      default_title: "All",
      kind: "collection",
      url: "/browse?type=movie",
      image_url: null,
      items_count: TITLES,
    },
  ],
  meta: null,
  errors: null,
};

async function answerApi(route) {
  const url = new URL(route.request().url());
  const headers = {
    "access-control-allow-origin": "*",
    "content-type": "application/json",
  };
  if (url.pathname === "/api/v1/movies")
    return route.fulfill({ headers, body: JSON.stringify(listing(url)) });
  if (url.pathname === "/api/v1/categories")
    return route.fulfill({ headers, body: JSON.stringify(CATEGORIES) });
  const missing = {
    success: false,
    data: null,
    meta: null,
    errors: null,
    message: "not in the benchmark",
  };
  return route.fulfill({ status: 404, headers, body: JSON.stringify(missing) });
}

// The reference page: the same rows and cards with every row built at once, in a box as wide as the
// tab content beside the side bar, with the interface's global styles from the start page.
function buildReference(outDir) {
  const [styles] = readFileSync(
    join(interfaceDir, "../assets/index.html"),
    "utf8",
  ).match(/<style>[^]*?<\/style>/);
  return buildPage(
    "cinavo-bench-grid",
    {
      html:
        `<!doctype html><html lang="fa"><head><meta charset="utf-8" />${styles}</head><body style="margin:0;height:100vh"><div id="root" style="height:100%"></div>` +
        '<script type="module" src="./main.tsx"></script></body></html>',
      main: `import { createRoot } from 'react-dom/client';
import { mapTitle } from '/src/client/titles';
import { tabContentWidth } from '/src/shell/layoutRules';
import { NavigatorProvider } from '/src/shell/navigator';
import { applyThemeVariables, colors, isTvApp } from '/src/shell/theme';
import { MediaGridRow, useMediaGridLayout } from '/src/shell/VirtualMediaGrid';

const items = (window as unknown as { __benchTitles: unknown[] }).__benchTitles.map(mapTitle);

function PlainGrid() {
  const { columns, cardWidth } = useMediaGridLayout();
  const rows = [];
  for (let row = 0; row * columns < items.length; row += 1) {
    rows.push(
      <MediaGridRow key={row} items={items.slice(row * columns, (row + 1) * columns)} columns={columns} cardWidth={cardWidth} />,
    );
  }
  return (
    <div data-grid="media" style={{ height: '100vh', width: tabContentWidth(window.innerWidth, isTvApp), overflowY: 'auto', background: colors.background }}>
      <div style={{ padding: '0 12px 100px' }}>{rows}</div>
    </div>
  );
}

applyThemeVariables(document.documentElement);
createRoot(document.getElementById('root')!).render(<NavigatorProvider><PlainGrid /></NavigatorProvider>);
`,
    },
    outDir,
  );
}

// Scrolls the grid from its first row to its end, one step per frame, and records every frame's
// length and the most cards mounted at any time.
async function scrollEndToEnd(page) {
  return page.evaluate(async (step) => {
    const grid = document.querySelector('[data-grid="media"]');
    const cards = grid.getElementsByTagName("a");
    grid.scrollTop = 0;
    await new Promise((resolve) =>
      requestAnimationFrame(() => requestAnimationFrame(resolve)),
    );
    const frames = [];
    let mounted = cards.length;
    let last = performance.now();
    const started = last;
    return new Promise((resolve) => {
      const tick = (now) => {
        frames.push(now - last);
        last = now;
        mounted = Math.max(mounted, cards.length);
        if (grid.scrollTop + grid.clientHeight >= grid.scrollHeight - 1) {
          resolve({
            frames,
            mounted,
            elapsed: now - started,
            height: grid.scrollHeight,
          });
          return;
        }
        grid.scrollTop += step;
        requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
    });
  }, SCROLL_STEP);
}

async function measureApp(browser, origin) {
  const context = await newWindow(browser);
  await context.route(`${API_ORIGIN}/**`, answerApi);
  const page = await context.newPage();
  await page.goto(`${origin}/category/bench`);
  const grid = page.locator('[data-grid="media"]');
  await grid.waitFor();
  // Load every page the way a user does: scroll to the end until the last page is in.
  const loaded = () =>
    page.evaluate(
      () => document.querySelector('[data-grid="media"]').scrollHeight,
    );
  const started = Date.now();
  for (let height = 0, steady = 0; steady < 10;) {
    await grid.evaluate((element) => element.scrollTo(0, element.scrollHeight));
    await page.waitForTimeout(50);
    const now = await loaded();
    steady = now === height ? steady + 1 : 0;
    height = now;
  }
  const loading = Date.now() - started;
  const result = await scrollEndToEnd(page);
  await context.close();
  return { ...result, loading };
}

async function measureReference(browser, origin) {
  const context = await newWindow(browser);
  await context.addInitScript((raw) => {
    window.__benchTitles = raw;
  }, titles);
  const page = await context.newPage();
  const started = Date.now();
  await page.goto(`${origin}/`);
  await page
    .locator('[data-grid="media"] a')
    .nth(TITLES - 1)
    .waitFor({ state: "attached" });
  const loading = Date.now() - started;
  const result = await scrollEndToEnd(page);
  await context.close();
  return { ...result, loading };
}

// A frame is shown on a display refresh, so its length is the refreshes it took; the animation
// frame's timestamps wander a tenth of a millisecond around the refresh, hence the half
// millisecond of slack before a frame counts as taking one more.
const inRefreshes = (frame) =>
  Math.max(1, Math.ceil((frame - 0.5) / FRAME_BUDGET_MS)) * FRAME_BUDGET_MS;

function summary(result) {
  const frames = result.frames.map(inRefreshes);
  const slow = frames.filter((frame) => frame > FRAME_BUDGET_MS).length;
  const sorted = [...frames].sort((a, b) => a - b);
  const p95 = sorted[Math.floor(sorted.length * 0.95)];
  return {
    slow,
    frames: frames.length,
    p95,
    longest: sorted[sorted.length - 1],
    mounted: result.mounted,
    elapsed: result.elapsed,
    height: result.height,
    loading: result.loading,
  };
}

let samples;
async function measureAll() {
  process.env.CINAVO_PROFILE = "local";
  process.env.CINAVO_DEVAPI_ORIGIN = API_ORIGIN;
  const appDir = join(work, "app");
  const refDir = join(work, "reference");
  await buildInterface(appDir);
  await buildReference(refDir);
  return alternate(
    { appDir, refDir, runs },
    async (browser, origin) => summary(await measureApp(browser, origin)),
    async (browser, origin) => summary(await measureReference(browser, origin)),
  );
}

const pick = (list, key) => median(list.map((entry) => entry[key]));
const frameRow = (key, withNote) => async () => {
  samples ??= measureAll();
  const { app, ref } = await samples;
  return {
    value: Number(pick(app, key).toFixed(1)),
    unit: "ms",
    reference: `all rows drawn at once ${pick(ref, key).toFixed(1)} ms`,
    note: withNote
      ? `${TITLES} titles at 1280 × 800, ${SCROLL_STEP} px per frame end to end in Chromium, median of ${runs} runs; ` +
        `${pick(app, "slow")} of ${pick(app, "frames")} frames over 16.7 ms (all rows: ${pick(ref, "slow")} of ${pick(ref, "frames")}); ` +
        `cards mounted at most ${pick(app, "mounted")} (all rows: ${pick(ref, "mounted")})`
      : undefined,
  };
};

try {
  await measured(
    `${TITLES}-title grid scrolled, p95 frame`,
    { most: 16.7, unit: "ms" },
    frameRow("p95", true),
  );
  await measured(
    `${TITLES}-title grid scrolled, longest frame`,
    { most: 50, unit: "ms" },
    frameRow("longest"),
  );
} finally {
  rmSync(work, { recursive: true, force: true });
}
