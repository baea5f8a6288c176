import { findHostBridge, hostFailure, type HostBridge } from './hostBridge';
import { asRecord } from './recordChecks';

export type PaymentWindowResult = { outcome: 'completed'; url: string } | { outcome: 'dismissed' };

// The host's operation: opens its own second window on an https address and resolves once, with
// {outcome: "completed", url} when that window tries to navigate to returnUrl (the navigation is
// cancelled and the window closed) or {outcome: "dismissed"} when the user closes it.
export const PAYMENT_WINDOW_OPERATION = 'payment_window.open';

export const PAYMENT_WINDOW_SIZE = { width: 500, height: 650 } as const;
const CLOSED_CHECK_MS = 1000;

export const PAYMENT_WINDOW_TEXTS = {
  cannotOpen: 'پنجره پرداخت باز نشد.',
} as const;

export function readHostResult(value: unknown): PaymentWindowResult {
  const { outcome, url } = asRecord(value);
  if (outcome === 'completed' && typeof url === 'string') return { outcome, url };
  if (outcome === 'dismissed') return { outcome };
  throw new Error(PAYMENT_WINDOW_TEXTS.cannotOpen);
}

async function openInHost(bridge: HostBridge, url: string, returnUrl: string): Promise<PaymentWindowResult> {
  let answer: unknown;
  try {
    answer = await bridge.invoke(PAYMENT_WINDOW_OPERATION, { url, return_url: returnUrl });
  } catch (error) {
    throw hostFailure(error, PAYMENT_WINDOW_TEXTS.cannotOpen);
  }
  return readHostResult(answer);
}

export function popupFeatures(screenArea: { left: number; top: number; width: number; height: number }): string {
  const { width, height } = PAYMENT_WINDOW_SIZE;
  const left = Math.round(screenArea.left + (screenArea.width - width) / 2);
  const top = Math.round(screenArea.top + (screenArea.height - height) / 2);
  return [
    'popup=yes',
    `width=${width}`,
    `height=${height}`,
    `left=${left}`,
    `top=${top}`,
    'resizable=yes',
    'scrollbars=yes',
    'location=yes',
    'toolbar=no',
    'menubar=no',
    'status=no',
  ].join(',');
}

// A page of another origin cannot be watched from here, so the browser popup only ever reports
// being closed; the result screen then learns the outcome by polling the payment.
function openPopup(url: string): Promise<PaymentWindowResult> {
  const area = {
    left: (window.screen as Screen & { availLeft?: number }).availLeft ?? 0,
    top: (window.screen as Screen & { availTop?: number }).availTop ?? 0,
    width: window.screen.availWidth,
    height: window.screen.availHeight,
  };
  const popup = window.open('about:blank', 'cinavo-payment', popupFeatures(area));
  if (!popup) return Promise.reject(new Error(PAYMENT_WINDOW_TEXTS.cannotOpen));
  // The gateway page must not be able to reach back and navigate the app.
  popup.opener = null;
  popup.location.href = url;
  return new Promise((resolve) => {
    const timer = window.setInterval(() => {
      if (!popup.closed) return;
      window.clearInterval(timer);
      resolve({ outcome: 'dismissed' });
    }, CLOSED_CHECK_MS);
  });
}

export function openPaymentWindow(url: string, returnUrl: string): Promise<PaymentWindowResult> {
  if (!/^https:\/\//i.test(url)) return Promise.reject(new Error(PAYMENT_WINDOW_TEXTS.cannotOpen));
  const bridge = findHostBridge();
  return bridge ? openInHost(bridge, url, returnUrl) : openPopup(url);
}
