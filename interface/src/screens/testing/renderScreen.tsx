import { QueryClientProvider, type QueryClient } from '@tanstack/react-query';
import { render } from '@testing-library/react';
import type { ComponentType } from 'react';
import { NavigatorProvider, RouteParamsProvider } from '../../shell/navigator';
import { createQueryClient } from '../../shell/queryClient';

// A screen with the real providers: the app's query cache defaults and the navigator.
export function renderScreen(Screen: ComponentType, params: Record<string, string> = {}, client?: QueryClient) {
  const queryClient = client ?? createQueryClient();
  const view = render(
    <QueryClientProvider client={queryClient}>
      <NavigatorProvider>
        <RouteParamsProvider params={params}>
          <Screen />
        </RouteParamsProvider>
      </NavigatorProvider>
    </QueryClientProvider>,
  );
  return { ...view, queryClient };
}
