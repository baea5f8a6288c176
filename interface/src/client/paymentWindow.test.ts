// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';

async function withHost(answer: (name: string, args?: Record<string, unknown>) => Promise<unknown>) {
  const invoke = vi.fn(answer);
  vi.stubGlobal('window', { __CINAVO_HOST__: { invoke } });
  vi.resetModules();
  const { openPaymentWindow } = await import('./paymentWindow');
  return { invoke, open: (url: string) => openPaymentWindow(url, 'cinavo://subscription/result') };
}

afterEach(() => vi.unstubAllGlobals());

// The host's own suites drive its window; here, only what the interface sends and how it reads answers.
describe('payment window inside the host', () => {
  it('asks the host for its window and reads both outcomes', async () => {
    const answers = [{ outcome: 'completed', url: 'cinavo://subscription/result?payment=4' }, { outcome: 'dismissed' }];
    const { invoke, open } = await withHost(async () => answers.shift());
    expect(await open('https://pay.example/1')).toEqual({
      outcome: 'completed',
      url: 'cinavo://subscription/result?payment=4',
    });
    expect(await open('HTTPS://pay.example/2')).toEqual({ outcome: 'dismissed' });
    expect(invoke.mock.calls).toEqual([
      ['payment_window.open', { url: 'https://pay.example/1', return_url: 'cinavo://subscription/result' }],
      ['payment_window.open', { url: 'HTTPS://pay.example/2', return_url: 'cinavo://subscription/result' }],
    ]);
  });

  it.each<[string, () => Promise<unknown>, string]>([
    ['a refusal', () => Promise.reject('پنجره دیگری باز است.'), 'پنجره دیگری باز است.'],
    ['an empty refusal', () => Promise.reject(''), 'پنجره پرداخت باز نشد.'],
    ['an answer of another shape', async () => ({ outcome: 'completed' }), 'پنجره پرداخت باز نشد.'],
  ])('turns %s into the start failure', async (_case, answer, message) => {
    const { open } = await withHost(answer);
    await expect(open('https://pay.example/1')).rejects.toThrow(message);
  });

  it('never opens an address that is not https', async () => {
    const { invoke, open } = await withHost(async () => ({ outcome: 'dismissed' }));
    await expect(open('http://pay.example/1')).rejects.toThrow('پنجره پرداخت باز نشد.');
    await expect(open('javascript:alert(1)')).rejects.toThrow('پنجره پرداخت باز نشد.');
    expect(invoke).not.toHaveBeenCalled();
  });
});

describe('payment popup outside the host', () => {
  it('asks for a centred 500 × 650 window with an address bar and no tool, menu or status bar', async () => {
    const { popupFeatures } = await import('./paymentWindow');
    expect(popupFeatures({ left: 100, top: 0, width: 1920, height: 1050 })).toBe(
      'popup=yes,width=500,height=650,left=810,top=200,resizable=yes,scrollbars=yes,location=yes,toolbar=no,menubar=no,status=no',
    );
  });
});
