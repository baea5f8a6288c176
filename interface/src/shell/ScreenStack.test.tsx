import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useEffect, useState, type ComponentType } from 'react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { lazyScreen } from './lazyScreen';
import { NavigatorProvider, useNavigation, useRouteParams } from './navigator';
import { ROUTES } from './routes';
import type { ScreenRegistry } from './screenRegistry';
import { ScreenStack } from './ScreenStack';

// Screens that count presses, so a kept screen shows its count again and a new one starts at 0.
function counterScreen(name: string) {
  return function Counter() {
    const [count, setCount] = useState(0);
    const params = useRouteParams();
    const suffix = Object.values(params).join(',');
    return (
      <button type="button" onClick={() => setCount(count + 1)}>
        {`${name}${suffix ? `:${suffix}` : ''} ${count}`}
      </button>
    );
  };
}

const screens = ROUTES.reduce<Partial<ScreenRegistry>>(
  (registry, route) => ({ ...registry, [route.name]: counterScreen(route.name) }),
  {},
) as ScreenRegistry;

// The collection screen comes in a chunk of its own that arrives when a test says so.
let arrive: (module: { Collection: ComponentType }) => void = () => undefined;
const collectionChunk = new Promise<{ Collection: ComponentType }>((resolve) => {
  arrive = resolve;
});
screens.collection = lazyScreen(() => collectionChunk, 'Collection');

const captured: { navigation?: ReturnType<typeof useNavigation> } = {};
function Capture() {
  const navigation = useNavigation();
  useEffect(() => {
    captured.navigation = navigation;
  });
  return null;
}

const navigation = {
  push: (...args: Parameters<ReturnType<typeof useNavigation>['push']>) => captured.navigation?.push(...args),
  back: () => captured.navigation?.back(),
};

function visibleButtons(): string[] {
  return screen
    .queryAllByRole('button')
    .map((button) => button.textContent ?? '')
    .filter((text) => !['خانه', 'دسته‌بندی‌ها', 'تلویزیون', 'جست‌وجو', 'دانلودها', 'پروفایل'].includes(text));
}

beforeEach(() => {
  window.history.replaceState(null, '', '/');
  render(
    <NavigatorProvider>
      <Capture />
      <ScreenStack screens={screens} />
    </NavigatorProvider>,
  );
});
afterEach(cleanup);

describe('screen stack', () => {
  it('keeps a tab with its state while other tabs are shown', () => {
    fireEvent.click(screen.getByRole('button', { name: 'index 0' }));
    act(() => navigation.push('search'));
    expect(visibleButtons()).toEqual(['search 0']);
    act(() => navigation.push('index'));
    expect(visibleButtons()).toEqual(['index 1']);
    expect(screen.getByRole('link', { name: 'خانه' }).getAttribute('aria-current')).toBe('page');
  });

  it('keeps the screen beneath the top alive and shows it again on back', () => {
    act(() => navigation.push('title', { slug: 'a' }));
    fireEvent.click(screen.getByRole('button', { name: 'title:a 0' }));
    act(() => navigation.push('login'));
    expect(visibleButtons()).toEqual(['login 0']);
    expect(window.location.pathname).toBe('/login');
    act(() => navigation.back());
    expect(visibleButtons()).toEqual(['title:a 1']);
    expect(window.location.pathname).toBe('/title/a');
    act(() => navigation.back());
    expect(visibleButtons()).toEqual(['index 0']);
    expect(window.location.pathname).toBe('/');
  });

  it('activates no bar item on a category, keeps it like a tab, and gives another key a new screen', () => {
    act(() => navigation.push('category', { key: 'drama' }));
    fireEvent.click(screen.getByRole('button', { name: 'category:drama 0' }));
    expect(screen.queryByRole('link', { current: 'page' })).toBeNull();
    act(() => navigation.push('search'));
    act(() => navigation.push('category', { key: 'drama' }));
    expect(visibleButtons()).toEqual(['category:drama 1']);
    act(() => navigation.push('category', { key: 'comedy' }));
    expect(visibleButtons()).toEqual(['category:comedy 0']);
  });

  it('shows the loading state in the own layer of a lazy screen until its chunk arrives, the screen beneath kept', async () => {
    fireEvent.click(screen.getByRole('button', { name: 'index 0' }));
    act(() => navigation.push('collection', { id: '7' }));
    expect(screen.getByRole('progressbar')).toBeTruthy();
    await act(async () => arrive({ Collection: counterScreen('collection') }));
    expect(visibleButtons()).toEqual(['collection:7 0']);
    act(() => navigation.back());
    expect(visibleButtons()).toEqual(['index 1']);
  });
});
