import { ALERT_TEXTS } from './texts';

// The in-app alert: a title, a message and buttons. Alerts queue and are shown one at a time by
// the dialog the root layout mounts once.
export type AlertButtonStyle = 'default' | 'cancel' | 'destructive';

export interface AlertButton {
  text: string;
  style?: AlertButtonStyle;
  onPress?: () => void;
}

export interface AlertRequest {
  id: number;
  title: string;
  message: string;
  buttons: readonly AlertButton[];
}

let queue: readonly AlertRequest[] = [];
let nextId = 1;
const subscribers = new Set<() => void>();

function publish(next: readonly AlertRequest[]) {
  queue = next;
  for (const notify of subscribers) notify();
}

export function showAlert(title: string, message = '', buttons: readonly AlertButton[] = []): void {
  const shown = buttons.length > 0 ? buttons : [{ text: ALERT_TEXTS.ok }];
  publish([...queue, { id: nextId++, title, message, buttons: shown }]);
}

export function dismissAlert(id: number): void {
  publish(queue.filter((alert) => alert.id !== id));
}

export function currentAlert(): AlertRequest | null {
  return queue[0] ?? null;
}

export function subscribeToAlerts(notify: () => void): () => void {
  subscribers.add(notify);
  return () => {
    subscribers.delete(notify);
  };
}
