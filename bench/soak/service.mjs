// The devapi the soak plays from, on the local build's port, and what the soak asks of it: the
// catalogue's files, faults, accounts.
import { spawn } from 'node:child_process';
import { mkdirSync, symlinkSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

export const SERVICE = 'http://127.0.0.1:8080';

export async function startService(binary, data, media, live) {
  mkdirSync(data, { recursive: true });
  symlinkSync(media, join(data, 'media'));
  symlinkSync(live, join(data, 'live'));
  const child = spawn(binary, ['--port', '8080', '--data', data, '--reset'], { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  await new Promise((resolve, reject) => {
    const read = (chunk) => {
      output += chunk;
      if (/^listening on /m.test(output)) resolve();
    };
    child.stdout.on('data', read);
    child.stderr.on('data', read);
    child.once('exit', (code) => reject(new Error(`the devapi exited with ${code}: ${output.trim()}`)));
  });
  return child;
}

export async function api(path, { method = 'GET', body, token } = {}) {
  const response = await fetch(SERVICE + path, {
    method,
    headers: {
      Accept: 'application/json',
      'Content-Type': 'application/json',
      ...(token ? { Authorization: `Bearer ${token}` } : {}),
    },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(30000),
  });
  const answer = await response.json();
  if (!response.ok) throw new Error(`${method} ${path}: ${response.status} ${JSON.stringify(answer).slice(0, 300)}`);
  return answer;
}

export const setFault = (fault) => api('/__dev/faults', { method: 'POST', body: fault });
export const clearFaults = () => api('/__dev/faults', { method: 'DELETE' });

export async function signIn(email, password) {
  const answer = await api('/api/v1/auth/token', { method: 'POST', body: { email, password, device_name: 'soak' } });
  return answer.data.access_token;
}

// Downloads need an active subscription whatever the role, so the soak's account buys one, paid
// through the devapi's control surface instead of the gateway page.
export async function subscribe(token) {
  const started = await api('/api/v1/subscription-payments', {
    method: 'POST',
    token,
    body: { plan_id: '1', gateway: 'payping', return_url: 'cinavo://subscription/result' },
  });
  await api(`/__dev/payments/${started.data.payment.id}/settle`, { method: 'POST', body: { status: 'paid' } });
  const current = await api('/api/v1/subscription', { token });
  if (!current.data?.is_active) throw new Error(`no active subscription: ${JSON.stringify(current).slice(0, 300)}`);
}

// Every film with its files in the order the watch screen and the download sheet list them.
export async function films() {
  const slugs = [];
  for (let page = 1; page < 20; page++) {
    const listed = await api(`/api/v1/movies?per_page=100&page=${page}`);
    slugs.push(...listed.data.filter((t) => t.type === 'movie').map((t) => t.slug));
    if (!listed.meta.pagination.has_more) break;
  }
  const found = [];
  for (const slug of slugs) {
    const title = (await api(`/api/v1/movies/${slug}`)).data;
    const files = title.downloads.flatMap((variant) =>
      variant.qualities.flatMap((quality) =>
        quality.titles.flatMap((group) =>
          group.files.map((file) => ({
            id: String(file.id),
            url: file.download_url,
            size: file.size_bytes,
            quality: quality.quality,
            audio: variant.audio_type,
          })),
        ),
      ),
    );
    // The name the screens show for it.
    found.push({ slug, name: title.persian_title || title.title, files });
  }
  return found;
}

// The devapi answers a little after its port opens for the first time; a few tries cover that.
export async function untilAnswering() {
  for (let attempt = 0; ; attempt++) {
    try {
      return await api('/__dev/ping');
    } catch (error) {
      if (attempt > 50) throw error;
      await sleep(100);
    }
  }
}
